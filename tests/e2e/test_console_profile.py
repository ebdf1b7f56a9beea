"""The own profile in the console: refusals shown beside the forms, an avatar upload, and a
password change that signs the user out everywhere."""
import struct
import zlib

from selenium.webdriver.common.by import By

from console_support import browsers, console  # noqa: F401 (fixtures)
from harness import MASTER_PASSWORD, create_user, master_role_id, wait_until


def one_pixel_png() -> bytes:
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00\x2f\x5b\xd3")) + \
        chunk(b"IEND", b"")


def test_profile_refusals_avatar_and_password_change(console, browsers, db, tmp_path):
    create_user(db, "bob", master_role_id(db), email="bob@example.test")
    browser = browsers(console)
    browser.sign_in()
    browser.go("Profile")
    account = browser.region('form[aria-labelledby="account-heading"]')

    browser.fill("Username", "bob", account)
    browser.click("button", "Save", account)
    browser.shows("That user name is already taken.")
    browser.fill("Username", "admin", account)
    browser.fill("E-mail", "admin@example.test", account)
    browser.click("button", "Save", account)
    browser.shows("Your profile was saved.")
    wait_until(lambda: db.rows("SELECT email FROM users WHERE username = 'admin'") == [("admin@example.test",)],
               what="the new e-mail address")

    picture = tmp_path / "me.png"
    picture.write_bytes(one_pixel_png())
    avatar = browser.region('form[aria-labelledby="avatar-heading"]')
    avatar.find_element(By.CSS_SELECTOR, "input[type=file]").send_keys(str(picture))
    browser.click("button", "Upload", avatar)
    browser.shows("Your avatar was changed.")
    browser.wait_until(lambda: browser.driver.find_elements(By.CSS_SELECTOR, ".online-list img.avatar"), "the avatar")
    [(stored,)] = db.rows("SELECT avatar FROM users WHERE username = 'admin'")
    assert stored.endswith(".png")

    password = browser.region('form[aria-labelledby="password-heading"]')
    browser.fill("Current password", "wrong-password", password)
    browser.fill("New password", "new-Master-Pass", password)
    browser.fill("Repeat the new password", "new-Master-Pass", password)
    browser.click("button", "Change password", password)
    browser.shows("The current password is wrong.")

    browser.fill("Current password", MASTER_PASSWORD, password)
    browser.fill("New password", "new-Master-Pass", password)
    browser.fill("Repeat the new password", "new-Master-Pass", password)
    browser.click("button", "Change password", password)
    browser.shows("Your password was changed. Sign in with the new one.")
    browser.sign_in("admin", "new-Master-Pass")
