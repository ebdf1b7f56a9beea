#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace json {

// The JSON value of text from outside, or nothing and the reason in `error`. Boost.JSON reads a
// number beyond the range of a double (1e400, and even 0e400) as infinity or NaN, which no JSON
// text can hold and the JSON writer refuses: such a text is refused here, where it enters.
std::optional<boost::json::value> Parse(std::string_view text, std::string& error);

}  // namespace json
