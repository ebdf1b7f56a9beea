#include "workflows/stepprocessgroups.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace workflows {

namespace fs = std::filesystem;

namespace {

std::string bootId() {
  std::ifstream file("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(file, id);
  return id;
}

// The process group of a process, from the fields after its name in /proc/PID/stat.
int processGroupOf(const fs::path& process) {
  std::ifstream file(process / "stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string state;
  int parent = 0;
  int group = -1;
  fields >> state >> parent >> group;
  return group;
}

// Whether a process of the group runs with a working folder inside the given one.
bool groupWorksIn(int group, const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    if (processGroupOf(entry.path()) != group) continue;
    fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
    if (ec) continue;
    auto [end, unused] = std::mismatch(folder.begin(), folder.end(), cwd.begin(), cwd.end());
    if (end == folder.end()) return true;
  }
  return false;
}

constexpr std::chrono::seconds kGoneWithin{5};

}  // namespace

ProcessGroupNote::~ProcessGroupNote() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
}

void ProcessGroupNote::Record(int processGroup) {
  if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Of one length whatever the group id (ids fit in 10 digits), so each note covers the one
  // before in full; not truncated, as ext4 flushes a file truncated and written again at its close.
  const std::string line = fmt::format("{} {:>10}\n", boot_, processGroup);
  if (fd_ < 0 || ::pwrite(fd_, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
    spdlog::error("Failed to note the process group of {}", path_);
  }
}

StepProcessGroups::StepProcessGroups(std::string runningTasksFolder)
    : folder_(std::move(runningTasksFolder)), boot_(bootId()) {}

std::string StepProcessGroups::notePath(const std::string& groupTaskId) const {
  return folder_ + groupTaskId + ".pgid";
}

void StepProcessGroups::forget(const std::string& groupTaskId) const {
  std::error_code ec;
  fs::remove(notePath(groupTaskId), ec);
}

void StepProcessGroups::EndLeftover(const std::string& groupTaskId) const {
  std::ifstream note(notePath(groupTaskId));
  std::string boot;
  int group = 0;
  if (!(note >> boot >> group) || boot != boot_ || group <= 1) {
    forget(groupTaskId);
    return;
  }
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(folder_ + groupTaskId, ec);
  if (!ec && groupWorksIn(group, folder)) {
    spdlog::warn("Ending the processes that a step of group task {} left running", groupTaskId);
    ::kill(-group, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + kGoneWithin;
    while (::kill(-group, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  forget(groupTaskId);
}

}  // namespace workflows
