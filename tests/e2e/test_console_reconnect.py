"""The console when its WebSocket drops: offline while the server is away, back by itself, and
on the sign-in page when its session did not survive."""
from console_support import browsers, install_console  # noqa: F401 (fixtures)


def signed_in_then_stopped(server, workdir, browsers):
    """A console signed in to a server that has just stopped, and a start of a new server on the
    same port, so that the page keeps its address."""
    install_console(workdir)
    first = server.start()
    browser = browsers(first)
    browser.sign_in()
    browser.find("list", "Online")
    first.stop()
    return browser, lambda: server.start(settings={"PORT": str(first.port)})


def test_the_console_reconnects_by_itself_after_a_server_restart(server, workdir, browsers):
    browser, restart = signed_in_then_stopped(server, workdir, browsers)
    browser.shows("Offline: the connection to the server was lost.")
    assert browser.region(".link-state").text == "Offline"
    browser.screenshot("offline")

    restart()
    browser.wait_until(lambda: browser.region(".link-state").text == "Online", "the console back online")
    assert "Offline:" not in browser.text()
    browser.wait_until(lambda: browser.list_items("Online") == ["admin"], "admin online again")


def test_a_session_gone_while_the_server_was_away_returns_to_the_sign_in_page(server, workdir, browsers, db):
    browser, restart = signed_in_then_stopped(server, workdir, browsers)
    db.execute("DELETE FROM user_sessions")
    restart()
    browser.find("button", "Sign in")
    browser.shows("Your session has ended. Please sign in again.")
