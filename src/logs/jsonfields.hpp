#pragma once

// Reading members of JSON objects written by people (catalogues) or read back from log files:
// keys match without regard to letter case, a missing or null member leaves the field as it
// is, and a member of the wrong type or range gives the reason as text.
#include <boost/json/object.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace logs {

std::optional<std::string> readUnsignedMember(const boost::json::object& object, std::string_view key, uint64_t max,
                                              uint64_t& out);

template <class Unsigned>
std::optional<std::string> readUnsignedMember(const boost::json::object& object, std::string_view key, Unsigned& out) {
  uint64_t value = out;
  auto error = readUnsignedMember(object, key, std::numeric_limits<Unsigned>::max(), value);
  if (!error) out = static_cast<Unsigned>(value);
  return error;
}

std::optional<std::string> readTextMember(const boost::json::object& object, std::string_view key, std::string& out);

}  // namespace logs
