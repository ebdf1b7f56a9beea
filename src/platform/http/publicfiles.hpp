#pragma once

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace http {

class OpenFile;  // platform/http/openfile.hpp

// The public folder, with the files served in the last few seconds kept open, so that asking for
// one again opens nothing and can be answered on a network thread: its names were just looked up,
// so looking them up again finds them in the kernel's memory instead of waiting for a disk. A kept
// file answers only after the request path has been resolved again (by IdentityWithoutLinks when
// it was reached without symbolic links, else by ResolvePublicFile) and led to the same file,
// unchanged (device, inode, size and modification time); anything else is looked up afresh.
// Thread-safe.
class PublicFiles {
 public:
  explicit PublicFiles(std::string folder);

  // The answer for the file that the request's path names in the folder (AnswerWithFile), empty
  // when there is none. Opening blocks: call it on the handler pool.
  std::optional<Response> Serve(const Request& request) const;
  // The same answer when the file is kept open and still the one the path names; empty otherwise.
  std::optional<Response> ServeKept(const Request& request) const;

 private:
  struct Kept {
    std::string realPath;
    // Found by IdentityWithoutLinks too, which is then enough to check it again.
    bool withoutLinks = false;
    std::shared_ptr<const OpenFile> file;
    std::chrono::steady_clock::time_point openedAt;
  };
  void keep(const std::string& path, Kept kept) const;

  std::string folder_;
  // By decoded request path; bounded, so that kept descriptors stay few.
  mutable std::shared_mutex mutex_;
  mutable std::unordered_map<std::string, Kept> kept_;
};

}  // namespace http
