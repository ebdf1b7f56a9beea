/*
 * Reads optional members of a JSON object into typed variables. Nothing returned means success,
 * and also covers a member that is absent or null, in which case out keeps the caller's value;
 * otherwise the result is the error text.
 */
#include "logs/jsonfields.hpp"

#include <boost/json/serialize.hpp>

#include "base/utils.hpp"

namespace logs {

namespace {
// Numbers as written; other values only by their kind, so a large value does not flood the line.
std::string describe(const boost::json::value& value) {
  if (value.is_number()) return boost::json::serialize(value);
  return std::string(boost::json::to_string(value.kind()));
}

// For example, -1 under "Id" with a maximum of 65535 gives: "Id": -1 is not a whole number from 0
// to 65535.
std::string wrongMember(std::string_view key, const boost::json::value& value, std::string_view expected) {
  return "\"" + std::string(key) + "\": " + describe(value) + " is not " + std::string(expected);
}
}  // namespace

std::optional<std::string> readUnsignedMember(const boost::json::object& object, std::string_view key, uint64_t max,
                                              uint64_t& out) {
  const boost::json::value* member = base::FindKey(object, key);
  if (!member || member->is_null()) return std::nullopt;
  // Boost.JSON holds integers as signed or unsigned, so both kinds are tried; a double such as 1.0
  // is refused.
  if (member->is_uint64() && member->get_uint64() <= max) {
    out = member->get_uint64();
    return std::nullopt;
  }
  // The sign is tested before the cast, which would turn -1 into the largest 64-bit number.
  if (member->is_int64() && member->get_int64() >= 0 && static_cast<uint64_t>(member->get_int64()) <= max) {
    out = static_cast<uint64_t>(member->get_int64());
    return std::nullopt;
  }
  return wrongMember(key, *member, "a whole number from 0 to " + std::to_string(max));
}

std::optional<std::string> readTextMember(const boost::json::object& object, std::string_view key, std::string& out) {
  const boost::json::value* member = base::FindKey(object, key);
  if (!member || member->is_null()) return std::nullopt;
  if (!member->is_string()) return wrongMember(key, *member, "a text");
  out = member->get_string();
  return std::nullopt;
}

}  // namespace logs
