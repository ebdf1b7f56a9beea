/*
 * Answers requests from a folder, with a short-lived table of open files to spare repeated
 * opening. Serve resolves, opens and answers, then stores the file; ServeKept answers only from a
 * stored entry that is young enough and still matches its path. Lookups share the lock, while keep
 * takes it alone.
 */
#include "platform/http/publicfiles.hpp"

#include "platform/http/openfile.hpp"
#include "platform/http/publicfolder.hpp"

#include <mutex>

namespace http {

namespace {

// Long enough to serve a burst of requests for the same files, short enough that a removed file's
// descriptor does not hold its space for long.
constexpr std::chrono::seconds keepFor{2};
constexpr std::size_t keptFilesLimit = 256;

}  // namespace

PublicFiles::PublicFiles(std::string folder) : folder_(std::move(folder)) {}

std::optional<Response> PublicFiles::Serve(const Request& request) const {
  std::optional<std::string> realPath = ResolvePublicFile(folder_, request.path);
  if (!realPath) return std::nullopt;
  std::shared_ptr<const OpenFile> file = OpenFile::Open(*realPath);
  if (!file) return std::nullopt;
  // Built before keep, which is given the path and the file by move.
  Response response = AnswerWithFile(file, *realPath, request);
  bool withoutLinks = IdentityWithoutLinks(folder_, request.path) == file->Identity();
  keep(request.path, {std::move(*realPath), withoutLinks, std::move(file), std::chrono::steady_clock::now()});
  return response;
}

std::optional<Response> PublicFiles::ServeKept(const Request& request) const {
  Kept kept;
  {
    std::shared_lock lock(mutex_);
    auto found = kept_.find(request.path);
    if (found == kept_.end()) return std::nullopt;
    // Copied so that the file stays open and the path checks run without the lock.
    kept = found->second;
  }
  // Age counts from opening, not from last use, so even a busy file is opened afresh after two
  // seconds.
  if (std::chrono::steady_clock::now() - kept.openedAt >= keepFor) return std::nullopt;
  bool unchanged = kept.withoutLinks ? IdentityWithoutLinks(folder_, request.path) == kept.file->Identity()
                                     : ResolvePublicFile(folder_, request.path) == kept.realPath &&
                                           FileIdentity::Of(kept.realPath) == kept.file->Identity();
  if (!unchanged) return std::nullopt;
  return AnswerWithFile(std::move(kept.file), kept.realPath, request);
}

void PublicFiles::keep(const std::string& path, Kept kept) const {
  std::lock_guard lock(mutex_);
  std::erase_if(kept_, [&](const auto& entry) { return kept.openedAt - entry.second.openedAt >= keepFor; });
  // With 256 entries a new path is not stored, but a present one is still replaced, as that adds
  // no entry.
  if (kept_.size() >= keptFilesLimit && !kept_.contains(path)) return;
  kept_.insert_or_assign(path, std::move(kept));
}

}  // namespace http
