/*
 * Turns a decoded request path into a file under a public folder and builds the answer for a file
 * that is already open. One lookup resolves real paths and accepts symbolic links that stay inside
 * the folder; the other has the kernel refuse links altogether and yields just the file's
 * identity. Both reject the same forbidden paths before touching the disk and let a folder stand
 * for its index.html. The answer step decides on 304 first, then on the requested range, and hands
 * over a reference to the file instead of its bytes.
 */
#include "platform/http/publicfolder.hpp"

#include "platform/http/byterange.hpp"
#include "platform/http/httpdate.hpp"
#include "platform/http/openfile.hpp"
#include "platform/http/router.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>

namespace http {

namespace {

namespace fs = std::filesystem;

// Segments are compared whole, so "/a/../b" is refused while "/a..b" passes. A NUL must be refused
// because c_str() would end the name there, and the lookup would see a shorter path than the one
// checked.
bool hasForbiddenParts(std::string_view path) {
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return true;
  for (std::string_view segment : SplitPath(path)) {
    if (segment == "..") return true;
  }
  return false;
}

// Compares path components rather than text: "/srv/public/a" is not inside "/srv/pub", because
// "public" and "pub" differ as components. Both paths must already be canonical, as links and dots
// are not resolved here. The root counts as inside itself.
bool isInside(const fs::path& candidate, const fs::path& root) {
  auto [rootEnd, candidateAt] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
  return rootEnd == root.end();
}

// The real path of the candidate when it is a regular file inside the root.
std::optional<fs::path> realFileInside(const fs::path& candidate, const fs::path& root) {
  std::error_code error;
  fs::path real = fs::canonical(candidate, error);
  // The inside check has to look at the resolved path, since a link within the root may lead out
  // of it. A failing file-type query yields false and so ends up as empty too.
  if (error || !isInside(real, root) || !fs::is_regular_file(real, error)) return std::nullopt;
  return real;
}

// A descriptor that only names what the path leads to, or -1 when a symbolic link lies on the way.
int openWithoutLinks(int at, const char* path) {
  // The kernel rejects a call with stray values in this structure, so the fields not set below
  // have to be zero.
  open_how how{};
  // O_PATH gives a descriptor good for fstat and as a starting point for another lookup, without
  // opening the file for reading.
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  for (;;) {
    long descriptor = ::syscall(SYS_openat2, at, path, &how, sizeof how);
    // An interrupted call is repeated. Other failures, a link on the way or a kernel without
    // openat2 included, come back as -1.
    if (descriptor >= 0 || errno != EINTR) return static_cast<int>(descriptor);
  }
}

}  // namespace

std::optional<FileIdentity> IdentityWithoutLinks(const std::string& folder, std::string_view path) {
  // An empty folder would make the path absolute.
  if (folder.empty() || hasForbiddenParts(path)) return std::nullopt;
  // A path that starts with a slash gives a doubled one, as in "pub//a.css", which the system
  // reads as a single slash.
  std::string name = folder + "/" + std::string(path);
  int descriptor = openWithoutLinks(AT_FDCWD, name.c_str());
  struct stat status {};
  bool found = descriptor >= 0 && ::fstat(descriptor, &status) == 0;
  if (found && S_ISDIR(status.st_mode)) {
    // The index is looked up from the descriptor just examined, so it comes from that very folder
    // even if the name is changed meanwhile. The folder's descriptor must stay open until this
    // returns.
    int index = openWithoutLinks(descriptor, "index.html");
    ::close(descriptor);
    descriptor = index;
    // When the index could not be opened, status still describes the folder; found turns false so
    // that it is not used.
    found = descriptor >= 0 && ::fstat(descriptor, &status) == 0;
  }
  if (descriptor >= 0) ::close(descriptor);
  // An index.html that is itself a folder ends here, because the descent happens once.
  if (!found || !S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity::Of(status);
}

std::optional<std::string> ResolvePublicFile(const std::string& folder, std::string_view path) {
  if (hasForbiddenParts(path)) return std::nullopt;
  std::error_code error;
  // The folder is resolved on each call, and a missing one makes the result empty. The inside
  // checks below depend on this root being canonical.
  fs::path root = fs::canonical(folder, error);
  if (error) return std::nullopt;
  // The path is relative to the folder whatever it starts with.
  fs::path candidate = root / fs::path(path).relative_path();
  fs::path real = fs::canonical(candidate, error);
  if (error || !isInside(real, root)) return std::nullopt;
  // A failed query counts as "not a folder"; the regular-file check further down then decides.
  if (fs::is_directory(real, error)) {
    // The index may be a link of its own, so it is resolved and checked against the root again.
    std::optional<fs::path> index = realFileInside(real / "index.html", root);
    if (!index) return std::nullopt;
    return index->string();
  }
  // The path is already resolved here; what this adds is the refusal of things that are not
  // regular files, such as pipes and sockets.
  std::optional<fs::path> file = realFileInside(real, root);
  if (!file) return std::nullopt;
  return file->string();
}

// The returned view points at a string literal and stays valid for the whole run. The text after
// the last dot counts: "a.tar.gz" is looked up as "gz", which is not in the table.
std::string_view ContentTypeFor(std::string_view fileName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 31> types{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"txt", "text/plain; charset=utf-8"},
      {"md", "text/markdown; charset=utf-8"},
      {"csv", "text/csv; charset=utf-8"},
      {"xml", "text/xml; charset=utf-8"},
      {"yaml", "application/yaml"},
      {"yml", "application/yaml"},
      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
      {"wasm", "application/wasm"},
      {"wav", "audio/wav"},
      {"mp3", "audio/mpeg"},
      {"ogg", "audio/ogg"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
  }};
  size_t dot = fileName.rfind('.');
  size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a folder name, so "v1.2/readme" has no extension.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view extension = fileName.substr(dot + 1);
    for (const auto& [known, type] : types) {
      if (EqualsIgnoringCase(known, extension)) return type;
    }
  }
  return "application/octet-stream";
}

Response AnswerWithFile(std::shared_ptr<const OpenFile> file, std::string_view realPath, const Request& request) {
  Response response;
  // Set before the 304 check so that a 304 carries it as well.
  response.SetHeader("Last-Modified", file->LastModified());
  if (std::optional<std::time_t> since = ParseHttpDate(request.Header("If-Modified-Since"));
      since && file->ModifiedAt() <= *since) {
    response.status = 304;
    return response;
  }
  response.SetHeader("Content-Type", std::string(ContentTypeFor(realPath)));
  response.SetHeader("Accept-Ranges", "bytes");
  // Read before the switch, whose cases move the file pointer away.
  const std::uint64_t size = file->Size();
  RangeChoice range = ChooseRange(request.Header("Range"), size);
  switch (range.kind) {
    case RangeChoice::Kind::Whole:
      response.file = FileContent{std::move(file), 0, size};
      break;
    case RangeChoice::Kind::Part:
      response.status = 206;
      // The last position is inclusive, hence the minus one: first 500 and length 200 of 1200
      // bytes give "bytes 500-699/1200".
      response.SetHeader("Content-Range",
                         fmt::format("bytes {}-{}/{}", range.first, range.first + range.length - 1, size));
      response.file = FileContent{std::move(file), range.first, range.length};
      break;
    case RangeChoice::Kind::Unsatisfiable:
      // No file is attached, so the body stays empty; the header tells the client the real size.
      response.status = 416;
      response.SetHeader("Content-Range", fmt::format("bytes */{}", size));
      break;
  }
  return response;
}

}  // namespace http
