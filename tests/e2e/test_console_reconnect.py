"""The console when its WebSocket drops: offline while the server is away, back by itself."""
from console_support import browsers, install_console, install_examples  # noqa: F401 (fixtures)


def test_the_console_reconnects_by_itself_after_a_server_restart(server, workdir, browsers):
    install_console(workdir)
    install_examples(workdir)
    first = server.start()
    browser = browsers(first)
    browser.sign_in()
    browser.find("list", "Online")

    first.stop()
    browser.shows("Offline: the connection to the server was lost.")
    assert browser.region(".link-state").text == "Offline"
    browser.screenshot("offline")

    # The same port again: the page keeps its address.
    server.start(settings={"PORT": str(first.port)})
    browser.wait_until(lambda: browser.region(".link-state").text == "Online", "the console back online")
    assert "Offline:" not in browser.text()
    browser.wait_until(lambda: browser.list_items("Online") == ["admin"], "admin online again")


def test_a_session_gone_while_the_server_was_away_returns_to_the_sign_in_page(server, workdir, browsers, db):
    install_console(workdir)
    first = server.start()
    browser = browsers(first)
    browser.sign_in()
    browser.find("list", "Online")

    first.stop()
    db.execute("DELETE FROM user_sessions")
    server.start(settings={"PORT": str(first.port)})
    browser.find("button", "Sign in")
    browser.shows("Your session has ended. Please sign in again.")
