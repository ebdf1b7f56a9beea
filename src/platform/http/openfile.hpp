#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace http {

// What tells one file apart from another under the same name, and a changed file from itself.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;

  // The identity of what the path names now (symbolic links followed); empty when nothing.
  static std::optional<FileIdentity> Of(const std::string& path);
  static FileIdentity Of(const struct stat& status);
  bool operator==(const FileIdentity&) const = default;
};

// A regular file opened for reading; the descriptor closes with the last owner, so a response
// that is still being sent keeps its file even if the name is removed meanwhile.
class OpenFile {
 public:
  // Null when the path cannot be opened or is not a regular file. Blocks: call it on the
  // handler pool.
  static std::shared_ptr<const OpenFile> Open(const std::string& path);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  std::uint64_t Size() const { return identity_.size; }
  std::time_t ModifiedAt() const { return modifiedAt_; }
  // ModifiedAt in the HTTP date form, written once when the file is opened rather than per answer.
  const std::string& LastModified() const { return lastModified_; }
  const FileIdentity& Identity() const { return identity_; }
  // Copies up to `size` bytes from `offset` to the descriptor in the kernel (sendfile): the
  // count sent, 0 at the end of the file, -1 with errno set (EAGAIN: a non-blocking socket is full).
  ssize_t SendTo(int descriptor, std::uint64_t offset, std::size_t size) const;

 private:
  OpenFile(int descriptor, FileIdentity identity, std::time_t modifiedAt);

  int descriptor_;
  FileIdentity identity_;
  std::time_t modifiedAt_;
  std::string lastModified_;
};

}  // namespace http
