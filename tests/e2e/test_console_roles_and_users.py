"""Roles and users in the console: a new role with permissions, a user with that role who sees
only what the role allows, permission and deactivation changes reaching that user's console at
once."""
from selenium.webdriver.common.by import By

from console_support import browsers, console  # noqa: F401 (fixtures)
from harness import wait_until


def role_permissions(db, name):
    return {permission for (permission,) in db.rows(
        "SELECT p.permission_id FROM role_permissions p JOIN roles r ON r.id = p.role_id "
        "WHERE r.display_name = %s", name)}


def test_a_role_and_its_user_see_only_what_the_role_allows(console, browsers, db):
    admin = browsers(console)
    admin.sign_in()
    admin.go("Roles")
    admin.click("button", "New role")
    name = admin.find("textbox", "Name")
    admin.wait_until(lambda: name.get_attribute("value").startswith("New Role "), "the new role opened")
    admin.fill("Name", "Log readers")
    admin.fill("Description", "They read the system log")
    admin.click("button", "Save")
    admin.shows("Saved.")
    admin.find("link", "Log readers")

    admin.click("checkbox", "Read the system log")
    admin.click("checkbox", "View: Examples")
    wait_until(lambda: role_permissions(db, "Log readers") ==
               {"admin_area.logs", "group_tasks.overview.examples.view"}, what="the granted permissions")
    admin.screenshot("roles")

    admin.go("Users")
    form = admin.region('form[aria-labelledby="new-user-heading"]')
    admin.fill("Username", "lena", form)
    admin.fill("E-mail", "lena@example.test", form)
    admin.fill("Password", "lena-password", form)
    admin.choose("Role", "Log readers", form)
    admin.click("button", "Create user")
    admin.shows("lena can now sign in.")
    assert admin.find("combobox", "Role of lena").get_attribute("value") == \
        db.rows("SELECT id FROM roles WHERE display_name = 'Log readers'")[0][0]
    admin.screenshot("users")

    lena = browsers(console)
    lena.sign_in("lena", "lena-password")
    assert lena.nav_links() == ["Workflows", "Logs", "Profile"]
    # Examples may be looked at, not started, reloaded or installed; Reports not even seen.
    headings = [heading.text for heading in lena.driver.find_elements(By.CSS_SELECTOR, "section.category h2")]
    assert headings == ["Examples"]
    assert not lena.driver.find_elements(By.CSS_SELECTOR, "section.category button")
    assert lena.absent("button", "Look for changes")
    lena.go("Logs")
    log_choice = lena.find("combobox", "Log")
    assert [option.text for option in log_choice.find_elements(By.TAG_NAME, "option")] == ["System"]
    lena.shows("User logged in")

    # A permission granted now reaches lena's console without a reload.
    admin.go("Roles")
    admin.click("link", "Log readers")
    admin.click("checkbox", "Use scanners")
    lena.wait_until(lambda: lena.nav_links() == ["Workflows", "Scanners", "Logs", "Profile"], "the Scanners page offered")

    # Deactivating lena ends her session: her console returns to the sign-in page.
    admin.go("Users")
    admin.click("button", "Deactivate lena")
    lena.find("button", "Sign in")
    lena.shows("You were signed out.")
    admin.find("button", "Reactivate lena")


def test_a_refused_user_creation_and_a_refused_role_name_are_shown(console, browsers, db):
    admin = browsers(console)
    admin.sign_in()
    admin.go("Users")
    form = admin.region('form[aria-labelledby="new-user-heading"]')
    admin.fill("Username", "admin", form)
    admin.fill("E-mail", "someone@example.test", form)
    admin.fill("Password", "some-password", form)
    admin.click("button", "Create user")
    admin.shows("That user name is already taken.")
    admin.fill("Username", "x", form)
    admin.click("button", "Create user")
    admin.shows("A user name has 2 to 20 characters.")

    admin.go("Roles")
    admin.click("button", "New role")
    admin.wait_until(lambda: admin.find("textbox", "Name").get_attribute("value").startswith("New Role "), "the new role")
    admin.fill("Name", "Admin")
    admin.click("button", "Save")
    admin.shows("Another role already has that name.")
    assert db.rows("SELECT COUNT(*) FROM users") == [(1,)]
