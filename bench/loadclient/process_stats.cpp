/*
 * Reads a process's figures from the text files Linux keeps under /proc; each call reads its file
 * afresh and throws when the file can't be opened, as for a process that is gone.
 */
#include "process_stats.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace loadclient {

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

double cpu_seconds(pid_t pid) {
  // The command name may hold spaces and parentheses: the fields start after the last ')'.
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // For "7 (a b) S 1" this leaves " S 1", so the first field read is the state, S.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {  // field 3 is the state
    if (index == 14) utime = std::stoull(field);
    if (index == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  // The kernel counts in clock ticks: at 100 a second, 250 user and 50 system ticks give 3.0
  // seconds.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long resident_kib(pid_t pid) {
  std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(lines, line);) {
    // stol skips the blanks after the colon and stops before the unit.
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmRSS for process " + std::to_string(pid));
}

}  // namespace loadclient
