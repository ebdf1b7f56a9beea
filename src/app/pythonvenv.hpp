#pragma once

#include <string>

// The Python virtual environment that steps and pip3 run in when PYTHON_VENV names one.
namespace app {

struct PythonPrograms {
  std::string python = "python3";  // names on the search path unless a virtual environment is set
  std::string pip = "pip3";
};

// The programs inside folder as absolute paths (steps run in their own task folders), or the
// plain names when folder is empty.
PythonPrograms PythonProgramsIn(const std::string& folder);

// Creates the virtual environment in folder with `python3 -m venv` unless its python3 already
// exists; a failure ends start-up, naming the folder and giving the command's output.
void CreatePythonVenvIfNotExists(const std::string& folder);

}  // namespace app
