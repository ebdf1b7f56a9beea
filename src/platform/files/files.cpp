/*
 * Reads, writes, copies and lists files through POSIX calls and reports failures as a Status
 * holding the error text. Functions that read or write one file open it and pass the descriptor to
 * readAll or writeAll, which close it on success and on failure alike. CopyFile handles its two
 * descriptors itself.
 */
#include "platform/files/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace files {

namespace {
// The error number is passed in because a later call, such as close, may overwrite errno.
Status failure(std::string_view op, const std::string& path, int err) {
  return {std::string(op) + " " + path + ": " + std::strerror(err)};
}

// Reads fd to its end and closes it.
Status readAll(int fd, const std::string& path, std::string& content) {
  content.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the call before any byte was read, so it is simply repeated.
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return failure("read", path, err);
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return {};
}

// Writes all of the content to fd and closes it.
Status writeAll(int fd, const std::string& path, std::string_view content) {
  size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return failure("write", path, err);
    }
    // write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers the
    // remaining 40.
    written += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only on close, so its result counts here.
  if (::close(fd) != 0) return failure("close", path, errno);
  return {};
}
}  // namespace

Status ReadFile(const std::string& path, std::string& content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {failure("open", path, errno).error, false};
  return readAll(fd, path, content);
}

Status ReadRegularFile(const std::string& path, std::string& content) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {failure("open", path, errno).error, false};
  struct stat st;
  // The check is made on the open descriptor, not on the path, so the file checked is the file
  // that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {"open " + path + ": not a regular file", false};
  }
  return readAll(fd, path, content);
}

Status WriteFile(const std::string& path, std::string_view content, unsigned mode) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return {failure("open", path, errno).error, false};
  return writeAll(fd, path, content);
}

Status ReplaceFile(const std::string& path, std::string_view content, unsigned mode) {
  // A missing entry is fine, as there is nothing to remove then.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return {failure("unlink", path, errno).error, false};
  // O_EXCL refuses whatever appeared under the name since, a symbolic link included.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return {failure("open", path, errno).error, false};
  return writeAll(fd, path, content);
}

Status ListFolder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return failure("open", path, errno);
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // the two apart.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Saved before closedir can change it.
  int err = errno;
  ::closedir(dir);
  if (err != 0) return failure("readdirent", path, err);
  std::sort(names.begin(), names.end());
  return {};
}

Status CopyFile(const std::string& source, const std::string& destination) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failure("open", source, errno);
  int out = ::open(destination.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    // Built before the input is closed, while errno still belongs to the failed open.
    Status status = failure("open", destination, errno);
    ::close(in);
    return status;
  }
  Status status;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = failure("read", source, errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        status = failure("write", destination, errno);
        // Leaves only the inner loop; the status check after it ends the outer one.
        break;
      }
      done += w;
    }
    if (!status.ok()) break;
  }
  // The first error is kept, so a failing close is reported only when the copy went well until
  // then.
  if (::close(out) != 0 && status.ok()) status = failure("close", destination, errno);
  ::close(in);
  return status;
}

Status MakeFolders(const std::string& path, unsigned mode) {
  std::string prefix;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    // Each round takes one more path element: "a/b/c" creates "a", then "a/b", then "a/b/c". A
    // leading "/" gives an empty prefix, which is skipped.
    prefix = path.substr(0, slash);
    pos = slash + 1;
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return failure("mkdir", prefix, errno);
  }
  // EEXIST is also the answer when a plain file has the name, so the end result is checked. An
  // empty path fails here too.
  if (!IsFolder(path)) return failure("mkdir", path, ENOTDIR);
  return {};
}

Existence Exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone still exists.
  if (::lstat(path.c_str(), &st) == 0) return Existence::Exists;
  return errno == ENOENT ? Existence::Missing : Existence::Unknown;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder; any failure gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSingleName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace files
