"""Message catalogue files at start-up and the start marks of both activity logs."""
import json
import re
import shutil
import stat

import pytest

from harness import RFC3339, ROOT, log_file_name, read_log_lines

DEFAULT_CATALOGUE = (
    "[\n"
    " {\n"
    '  "Id": 0,\n'
    '  "Languages": [\n'
    "   {\n"
    '    "Lang": "en",\n'
    '    "Message": "Your message"\n'
    "   }\n"
    "  ]\n"
    " }\n"
    "]\n"
)
GROUPTASKS_CATALOGUE = "grouptasks_lang_log_messages.json"
SYSTEM_CATALOGUE = "system_lang_log_messages.json"


def test_missing_catalogues_are_written_with_the_default_entry(server, workdir):
    started = server.start(umask=0)

    for name in (GROUPTASKS_CATALOGUE, SYSTEM_CATALOGUE):
        path = workdir / name
        assert path.read_text() == DEFAULT_CATALOGUE
        assert stat.S_IMODE(path.stat().st_mode) == 0o666
    assert [m for m in started.messages("info") if m.startswith("Create log language file")] == [
        f"Create log language file ./{GROUPTASKS_CATALOGUE}",
        f"Create log language file ./{SYSTEM_CATALOGUE}",
    ]


def test_existing_catalogues_are_kept(server, workdir):
    for name in (GROUPTASKS_CATALOGUE, SYSTEM_CATALOGUE):
        shutil.copy(ROOT / "examples" / name, workdir / name)

    started = server.start()

    for name in (GROUPTASKS_CATALOGUE, SYSTEM_CATALOGUE):
        assert (workdir / name).read_bytes() == (ROOT / "examples" / name).read_bytes()
    assert not [m for m in started.messages() if "log language file" in m]


def make_empty_file(path):
    path.write_text("")


def make_object(path):
    path.write_text(json.dumps({"Id": 0, "Languages": []}))


def make_id_out_of_range(path):
    path.write_text(json.dumps([{"Id": 70000, "Languages": [{"Lang": "en", "Message": "x"}]}]))


def make_folder(path):
    path.mkdir()


def contents(path):
    return sorted(path.iterdir()) if path.is_dir() else path.read_bytes()


@pytest.mark.parametrize("name", [SYSTEM_CATALOGUE, GROUPTASKS_CATALOGUE])
@pytest.mark.parametrize("make,message", [
    (make_empty_file, "Failed to unmarshal: "),
    (make_object, "Failed to unmarshal: "),
    (make_id_out_of_range, "Failed to unmarshal: "),
    (make_folder, "Could not read language log messages: "),
])
def test_bad_catalogue_ends_start_up(server, workdir, db, name, make, message):
    make(workdir / name)
    before = contents(workdir / name)

    run = server.run()

    assert run.returncode != 0
    assert any(m.startswith(message) for m in run.messages("error")), run.stderr()
    # The broken file is not replaced, and start-up ended before the database was touched.
    assert contents(workdir / name) == before
    assert db.tables() == set()


def test_catalogue_that_cannot_be_created_ends_start_up(server, db):
    run = server.run(settings={"LOG_LANGUAGE_SYSTEM": "./no-such-folder/system.json"})

    assert run.returncode != 0
    errors = run.messages("error")
    assert any(m.startswith("Failed to create log language file") for m in errors), errors
    assert any(m.startswith("Could not read language log messages: ") for m in errors), errors
    assert db.tables() == set()


@pytest.mark.parametrize("folder,message_id", [("logs/system", 8), ("logs/grouptasks", 6)])
def test_each_start_appends_the_start_mark(server, workdir, folder, message_id):
    line = re.compile(r'\{"Id":%d,"Time":"%s","Type":0,"Messages":null\}\n' % (message_id, RFC3339.pattern))

    server.start(umask=0).stop()
    day_file = workdir / folder / log_file_name()
    assert stat.S_IMODE(day_file.stat().st_mode) == 0o644
    server.start()

    lines = read_log_lines(day_file)
    assert len(lines) == 2
    assert all(line.fullmatch(text) for text in lines), lines


def entry_ids(enum_name):
    """The ids of one entry enum of the server, as its source declares them."""
    source = (ROOT / "src" / "logs" / "entries.hpp").read_text()
    body = re.search(r"enum class %s\b[^{]*\{(.*?)\};" % enum_name, source, re.S).group(1)
    return [int(number) for number in re.findall(r"=\s*(\d+)", body)]


@pytest.mark.parametrize("name,enum_name", [(SYSTEM_CATALOGUE, "SystemEntry"),
                                            (GROUPTASKS_CATALOGUE, "GroupTasksEntry")])
def test_example_catalogues_have_english_and_german_for_every_entry(name, enum_name):
    catalogue = json.loads((ROOT / "examples" / name).read_text(encoding="utf-8"))

    assert [entry["Id"] for entry in catalogue] == entry_ids(enum_name)
    for entry in catalogue:
        texts = {language["Lang"]: language["Message"] for language in entry["Languages"]}
        assert sorted(texts) == ["de", "en"], entry
        assert all(texts.values()) and texts["de"] != texts["en"], entry
