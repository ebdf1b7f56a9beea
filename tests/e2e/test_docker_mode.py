"""Docker mode: settings from the environment alone, the wait for the database container and the
copy of the API description into the public folder, with the server's own OpenAPI document beside
it. Each start here waits its 10 seconds."""
from harness import ROOT, free_port


def docker_environment(server, **extra):
    """Every setting in the environment (docker mode reads no .env), on a port of its own."""
    return {**server.settings, "PORT": str(free_port()), "DOCKER": "1", **extra}


def test_docker_mode_reads_the_environment_and_copies_the_api_description(server, workdir):
    swagger = workdir / "swagger"
    swagger.mkdir()
    (swagger / "index.html").write_text("<p>api</p>")
    (swagger / ".hidden.yaml").write_text("openapi: 3.0.0\n")
    (swagger / "openapi.yaml").write_text("openapi: 3.0.0\n")
    (workdir / "public" / "swagger").mkdir(parents=True)
    (workdir / "public" / "swagger" / "index.html").write_text("old copy")

    # The .env written by start() names another port: listening on the environment's port shows
    # that the file was not read.
    started = server.start(environment=docker_environment(server))

    assert started.stdout().splitlines()[:3] == [
        "Server is starting...", "Load env from system", "Waiting for mariadb docker"]
    assert (workdir / "public" / "swagger" / "index.html").read_text() == "<p>api</p>"
    assert (workdir / "public" / "swagger" / ".hidden.yaml").read_text() == "openapi: 3.0.0\n"
    # The server's own description replaces a copied one of the same name.
    assert (workdir / "public" / "swagger" / "openapi.yaml").read_bytes() == \
        (ROOT / "docs" / "api" / "openapi.yaml").read_bytes()


def test_a_sub_folder_in_the_api_description_ends_start_up(server, workdir):
    (workdir / "swagger" / "nested").mkdir(parents=True)

    run = server.run(environment=docker_environment(server), write_env=False)

    assert run.returncode != 0
    assert not (workdir / ".env").exists()
    assert "Failed to copy swagger folder: " in run.stderr()
