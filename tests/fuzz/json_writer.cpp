// The JSON writer against Boost.JSON's parser: any value that the server accepts from outside
// (json::Parse) is written so that it parses back to the same value, and the text never holds a
// raw "<", ">" or "&". The parser of Boost 1.81 may miss a long decimal by an ulp or two, so
// doubles are compared exactly against std::from_chars (correctly rounded) and only within that
// margin after the round trip.
#include <boost/json/parse.hpp>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utils.hpp"
#include "platform/json/parse.hpp"
#include "require.hpp"

namespace {

// The writer gives every number its shortest text, so 2.0 comes back as the integer 2: numbers
// are equal by value, whatever kind the parser chose.
bool sameNumber(const boost::json::value& a, const boost::json::value& b) {
  if (a.is_double() || b.is_double()) {
    double x = a.is_double() ? a.get_double() : a.is_int64() ? double(a.get_int64()) : double(a.get_uint64());
    double y = b.is_double() ? b.get_double() : b.is_int64() ? double(b.get_int64()) : double(b.get_uint64());
    if (x == y) return true;
    double ulp = std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x);
    return std::fabs(x - y) <= 4 * ulp;
  }
  return a == b;
}

// Every double, written alone, reads back exactly.
void requireExactDoubles(const boost::json::value& value) {
  if (const double* number = value.if_double()) {
    std::string text = base::MarshalJson(value);
    double read = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    fuzz::Require(result.ec == std::errc() && result.ptr == text.data() + text.size() && read == *number,
                  "a double is written in a form that reads back exactly");
  } else if (const auto* array = value.if_array()) {
    for (const auto& element : *array) requireExactDoubles(element);
  } else if (const auto* object = value.if_object()) {
    for (const auto& member : *object) requireExactDoubles(member.value());
  }
}

bool sameValue(const boost::json::value& a, const boost::json::value& b) {
  if (a.is_number() && b.is_number()) return sameNumber(a, b);
  if (a.kind() != b.kind()) return false;
  if (const auto* array = a.if_array()) {
    const auto& other = b.get_array();
    if (array->size() != other.size()) return false;
    for (size_t i = 0; i < array->size(); ++i)
      if (!sameValue((*array)[i], other[i])) return false;
    return true;
  }
  if (const auto* object = a.if_object()) {
    const auto& other = b.get_object();
    if (object->size() != other.size()) return false;
    auto it = other.begin();
    for (const auto& member : *object) {
      if (member.key() != it->key() || !sameValue(member.value(), it->value())) return false;
      ++it;
    }
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string refusal;
  std::optional<boost::json::value> accepted =
      json::Parse(std::string_view(reinterpret_cast<const char*>(data), size), refusal);
  if (!accepted) return 0;
  const boost::json::value& value = *accepted;
  requireExactDoubles(value);
  std::string written = base::MarshalJson(value);
  boost::system::error_code error;
  fuzz::Require(written.find_first_of("<>&") == std::string::npos, "no raw HTML metacharacter");
  boost::json::value again = boost::json::parse(written, error);
  fuzz::Require(!error, "the written text parses");
  fuzz::Require(sameValue(value, again), "the written text parses to the same value");
  return 0;
}
