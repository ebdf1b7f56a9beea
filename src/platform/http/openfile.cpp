/*
 * Opens regular files for sending and records what identifies their present state. Open takes that
 * state from the descriptor itself, and the OpenFile then owns the descriptor until its destructor
 * closes it.
 */
#include "platform/http/openfile.hpp"

#include "platform/http/httpdate.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace http {

FileIdentity FileIdentity::Of(const struct stat& status) {
  return {status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::optional<FileIdentity> FileIdentity::Of(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return Of(status);
}

std::shared_ptr<const OpenFile> OpenFile::Open(const std::string& path) {
  // O_NOFOLLOW fails when the last name is a symbolic link, so links there must be resolved
  // beforehand.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  // fstat describes the file that was opened, even if the name leads elsewhere by now.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  return std::shared_ptr<const OpenFile>(new OpenFile(descriptor, FileIdentity::Of(status), status.st_mtim.tv_sec));
}

OpenFile::OpenFile(int descriptor, FileIdentity identity, std::time_t modifiedAt)
    : descriptor_(descriptor),
      identity_(identity),
      modifiedAt_(modifiedAt),
      lastModified_(FormatHttpDate(modifiedAt)) {}

OpenFile::~OpenFile() { ::close(descriptor_); }

ssize_t OpenFile::SendTo(int descriptor, std::uint64_t offset, std::size_t size) const {
  for (;;) {
    // With an offset of its own, sendfile leaves the file position alone, so several responses can
    // share the descriptor.
    auto at = static_cast<off_t>(offset);
    ssize_t sent = ::sendfile(descriptor, descriptor_, &at, size);
    if (sent >= 0 || errno != EINTR) return sent;
  }
}

}  // namespace http
