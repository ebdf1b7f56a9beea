"""The second step: runs after the first one was continued."""
print("Goodbye, and thanks for trying the example.")
