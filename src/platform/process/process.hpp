#pragma once

#include <string>
#include <vector>

// Child processes started by program name from PATH, without a shell and without forking the
// server: the arguments reach the child exactly as given.
namespace process {

struct Result {
  bool started = false;  // false: the child never ran (output empty, error says why)
  int exitCode = -1;     // the child's exit code; -1 when a signal ended it or it never started
  std::string output;    // standard output and standard error together, in the order written
  std::string error;     // why the child could not be started or awaited, or the signal that ended it
};

// Runs program (looked up in PATH) with argv = program, args... in workdir, with the server's
// environment and /dev/null as standard input, and waits for it to end. No time limit.
Result Run(const std::string& program, const std::vector<std::string>& args, const std::string& workdir);

}  // namespace process
