#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// The preferred HTTP date form, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::time_t time);

// A date in that form; empty for anything else (the obsolete forms included).
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace http
