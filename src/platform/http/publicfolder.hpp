#pragma once

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace http {

// The real path of the regular file that a decoded request path names inside the folder; a
// folder stands for its "index.html". Empty for a path with a ".." segment, a NUL byte or a
// backslash, for anything missing or unreadable, and for anything whose real path (symbolic links
// resolved) lies outside the folder's real path.
std::optional<std::string> ResolvePublicFile(const std::string& folder, std::string_view path);

// The content type for a file name, chosen by its extension in any letter case;
// "application/octet-stream" for an unknown one.
std::string_view ContentTypeFor(std::string_view fileName);

// The answer for the file that the request's path names in the folder, empty when there is none:
// the open file (or the part of it that a single-range Range header asks for: 206, or 416 when
// the file has none of it) with its content type, Last-Modified and Accept-Ranges; 304 without a
// body when If-Modified-Since is not older than the file. Opening blocks: call it on the handler
// pool.
std::optional<Response> ServePublicFile(const std::string& folder, const Request& request);

}  // namespace http
