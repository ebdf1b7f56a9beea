#pragma once

#include "platform/http/openfile.hpp"
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// The real path of the regular file that a decoded request path names inside the folder; a
// folder stands for its "index.html". Empty for a path with a ".." segment, a NUL byte or a
// backslash, for anything missing or unreadable, and for anything whose real path (symbolic links
// resolved) lies outside the folder's real path.
std::optional<std::string> ResolvePublicFile(const std::string& folder, std::string_view path);

// The identity of the regular file that a decoded request path names inside the folder (a folder
// standing for its "index.html") when no symbolic link lies anywhere on the way, the folder's own
// path included: such a path is its own real path and stays inside the folder, so
// ResolvePublicFile would find the same file, and finding it takes a single lookup. Empty
// otherwise, whatever the reason: a path this cannot vouch for is one for ResolvePublicFile.
std::optional<FileIdentity> IdentityWithoutLinks(const std::string& folder, std::string_view path);

// The content type for a file name, chosen by its extension in any letter case;
// "application/octet-stream" for an unknown one.
std::string_view ContentTypeFor(std::string_view fileName);

// The answer with the open file found at the real path: the file (or the part of it that a
// single-range Range header asks for: 206, or 416 when the file has none of it) with its content
// type, Last-Modified and Accept-Ranges; 304 without a body when If-Modified-Since is not older
// than the file.
Response AnswerWithFile(std::shared_ptr<const OpenFile> file, std::string_view realPath, const Request& request);

}  // namespace http
