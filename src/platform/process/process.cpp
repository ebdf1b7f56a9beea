#include "platform/process/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace process {

namespace {

std::string errorText(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// Owns the spawn file actions so every exit path releases them.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

void readAll(int fd, std::string& output) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace

Result Run(const std::string& program, const std::vector<std::string>& args, const std::string& workdir) {
  Result result;
  // Close-on-exec: runs started at the same time on other threads must not inherit this pipe,
  // or its reader would wait for their children too.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.error = errorText("pipe", errno);
    return result;
  }

  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&files.actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&files.actions, workdir.c_str());

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  int spawnError = ::posix_spawnp(&pid, program.c_str(), &files.actions, nullptr, argv.data(), environ);
  ::close(pipeFds[1]);
  if (spawnError != 0) {
    ::close(pipeFds[0]);
    result.error = errorText("exec " + program, spawnError);
    return result;
  }

  result.started = true;
  readAll(pipeFds[0], result.output);
  ::close(pipeFds[0]);

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    result.error = errorText("wait " + program, errno);
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.error = "signal: " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  return result;
}

}  // namespace process
