/*
 * Turns text into a JSON value in two passes: Boost.JSON parses it, then a recursive walk over the
 * result rejects a non-finite double at any depth. `error` is written just on the two failure
 * paths.
 */
#include "platform/json/parse.hpp"

#include <boost/json/parse.hpp>
#include <cmath>

namespace json {

namespace {

// The parser's depth limit bounds the recursion.
bool hasOnlyFiniteNumbers(const boost::json::value& value) {
  // Integers, strings, booleans and null match none of the branches and count as finite through
  // the final return, as do empty arrays and objects.
  if (const double* number = value.if_double()) return std::isfinite(*number);
  if (const boost::json::array* array = value.if_array()) {
    for (const boost::json::value& element : *array)
      if (!hasOnlyFiniteNumbers(element)) return false;
  } else if (const boost::json::object* object = value.if_object()) {
    for (const boost::json::key_value_pair& member : *object)
      if (!hasOnlyFiniteNumbers(member.value())) return false;
  }
  return true;
}

}  // namespace

std::optional<boost::json::value> Parse(std::string_view text, std::string& error) {
  boost::system::error_code parseError;
  boost::json::value value = boost::json::parse(text, parseError);
  if (parseError) {
    error = parseError.message();
    return std::nullopt;
  }
  if (!hasOnlyFiniteNumbers(value)) {
    error = "number out of the range of a double";
    return std::nullopt;
  }
  return value;
}

}  // namespace json
