#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"

namespace base {

// A new session token: 36 characters from a secure source, "-" at the 9th, 14th, 19th and
// 24th place. Empty optional when the random source fails (logged).
std::optional<std::string> GenerateSession();

// True when the plain password is 6 to 64 bytes long; logs the refusal otherwise.
bool IsPasswordLengthValid(std::string_view password);

// Compact JSON with "<", ">" and "&" written as \u003c, \u003e and \u0026, and numbers in
// their shortest form (2.5, not 2.5E0); empty text and an error line for a value JSON cannot hold.
std::string MarshalJson(const boost::json::value& value);

void logMarshalFailure(const std::exception& e);

// Any value that boost::json::value_from accepts (records, maps, vectors); empty text and an
// error line when it cannot be converted.
template <class T>
std::string MarshalJson(const T& value) {
  try {
    return MarshalJson(boost::json::value_from(value));
  } catch (const std::exception& e) {
    logMarshalFailure(e);
    return {};
  }
}

// JSON keys of incoming bodies and files are matched without regard to letter case:
// an exact match wins, otherwise the first key equal under ASCII case folding.
const boost::json::value* FindKey(const boost::json::object& object, std::string_view key);

bool EqualFold(std::string_view a, std::string_view b);

// UTF-8 text with every character mapped to its lower case (Unicode simple case mapping).
std::string ToLowerUnicode(std::string_view text);

}  // namespace base
