/*
 * Works out which python3 and pip3 to run and creates the virtual environment when its python3 is
 * not there. The existence check uses the same path builder that hands out the programs, so both
 * look at one file. An empty folder means no environment: the plain names are returned and nothing
 * is created.
 */
#include "app/pythonvenv.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>

#include "logs/console.hpp"
#include "platform/files/files.hpp"
#include "platform/process/process.hpp"

namespace app {

namespace {

// Creating one takes seconds (it installs pip into it); two minutes mean something is wrong.
constexpr std::chrono::seconds kCreateTimeLimit{120};

// A relative folder is resolved against the current working folder: from /srv, "./venv" becomes
// /srv/venv/bin.
std::filesystem::path binFolder(const std::string& folder) {
  return std::filesystem::absolute(folder).lexically_normal() / "bin";
}

}  // namespace

PythonPrograms PythonProgramsIn(const std::string& folder) {
  if (folder.empty()) return {};
  return {.python = (binFolder(folder) / "python3").string(), .pip = (binFolder(folder) / "pip3").string()};
}

void CreatePythonVenvIfNotExists(const std::string& folder) {
  // Only a definite Exists skips the creation; a different answer runs it.
  if (folder.empty() || files::Exists(PythonProgramsIn(folder).python) == files::Existence::Exists) return;
  spdlog::info("Creating the Python virtual environment in {}", folder);
  process::Result result = process::Run(
      {.program = "python3", .args = {"-m", "venv", folder}, .workdir = ".", .timeLimit = kCreateTimeLimit});
  if (result.exitCode == 0) return;
  // The time limit is named first, then the runner's own error text, and the exit status only when
  // neither applies.
  std::string reason = result.timedOut
                           ? "did not finish within " + std::to_string(kCreateTimeLimit.count()) + " seconds"
                       : !result.error.empty() ? result.error
                                               : "exit status " + std::to_string(result.exitCode);
  logs::Fatal("Failed to create the Python virtual environment in " + folder +
              " (PYTHON_VENV) with python3 -m venv: " + reason + (result.output.empty() ? "" : "\n" + result.output));
}

}  // namespace app
