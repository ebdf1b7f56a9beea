#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace http {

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

  std::uint64_t Size() const { return size_; }
  std::time_t ModifiedAt() const { return modifiedAt_; }
  // Copies up to `size` bytes from `offset` to the descriptor in the kernel (sendfile): the
  // count sent, 0 at the end of the file, -1 with errno set (EAGAIN: a non-blocking socket is full).
  ssize_t SendTo(int descriptor, std::uint64_t offset, std::size_t size) const;

 private:
  OpenFile(int descriptor, std::uint64_t size, std::time_t modifiedAt)
      : descriptor_(descriptor), size_(size), modifiedAt_(modifiedAt) {}

  int descriptor_;
  std::uint64_t size_;
  std::time_t modifiedAt_;
};

}  // namespace http
