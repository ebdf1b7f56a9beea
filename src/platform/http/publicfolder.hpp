#pragma once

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

// The whole file that the path names in the folder, with its content type; empty when there is
// none. Reads block: call it on the handler pool.
std::optional<Response> ServePublicFile(const std::string& folder, std::string_view path);

}  // namespace http
