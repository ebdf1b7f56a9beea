#pragma once

#include "platform/http/response.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace http {

// Appends the status line and header block of an answer as they go on the wire: the status with
// its reason phrase, the response's headers in their order, Content-Length when given, the
// Connection header that the HTTP version needs to say whether the connection stays open
// ("close" in 1.1, "keep-alive" in 1.0), and the empty line. Written into a buffer the connection
// keeps, so that an answer's header costs no allocation.
void AppendResponseHead(std::string& out, const Response& response, unsigned version,
                        std::optional<std::uint64_t> contentLength, bool keepAlive);

}  // namespace http
