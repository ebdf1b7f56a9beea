/*
 * Checks the fields of a command body against a list of names and types, then converts the values
 * that passed. HasFields has to come first: StringField and ToUint8 test nothing themselves and
 * rely on it for presence, type and range. WithSortedKeys is independent of that path and rebuilds
 * a JSON value recursively.
 */
#include "hub/bodyfields.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace hub {

namespace {

// Boost.JSON holds a number as int64, uint64 or double, and the last line takes double for
// granted, so the value must already be known to be a number.
double asDouble(const boost::json::value& number) {
  if (const int64_t* i = number.if_int64()) return static_cast<double>(*i);
  if (const uint64_t* u = number.if_uint64()) return static_cast<double>(*u);
  return number.get_double();
}

// Not a NaN and no infinity either: both fail one of the comparisons.
bool isUint8(const boost::json::value& value) {
  if (!value.is_number()) return false;
  const double number = asDouble(value);
  // The range applies before the fraction is dropped: 254.9 passes and becomes 254, while 255.5 is
  // refused.
  return number >= 0 && number <= 255;
}

bool hasType(const boost::json::value& value, FieldType type) {
  switch (type) {
    case FieldType::String:
      return value.is_string();
    case FieldType::Boolean:
      return value.is_bool();
    case FieldType::Object:
      return value.is_object();
    case FieldType::Number:
      return value.is_number();
    case FieldType::Uint8:
      return isUint8(value);
    case FieldType::Any:
      return true;
  }
  return false;
}

}  // namespace

bool HasFields(const boost::json::object& body, std::span<const BodyField> fields) {
  return std::ranges::all_of(fields, [&body](const BodyField& field) {
    const boost::json::value* value = body.if_contains(field.name);
    // Absent differs from null: a null value is present, so it passes as Any but fails as String.
    if (!value) return field.type == FieldType::Any;
    return hasType(*value, field.type);
  });
}

uint8_t ToUint8(const boost::json::value& number) {
  // Defined for every value from 0 to 255: the conversion drops the fraction.
  return static_cast<uint8_t>(asDouble(number));
}

std::string StringField(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

boost::json::value WithSortedKeys(const boost::json::value& value) {
  if (const boost::json::array* array = value.if_array()) {
    boost::json::array sorted;
    sorted.reserve(array->size());
    // Elements keep their order, since position has meaning in an array.
    for (const boost::json::value& element : *array) sorted.push_back(WithSortedKeys(element));
    return sorted;
  }
  const boost::json::object* object = value.if_object();
  if (!object) return value;
  std::vector<const boost::json::key_value_pair*> members;
  members.reserve(object->size());
  for (const boost::json::key_value_pair& member : *object) members.push_back(&member);
  // std::string_view compares bytes as unsigned char, which is ascending byte order.
  std::ranges::sort(members, {}, [](const boost::json::key_value_pair* member) {
    return std::string_view(member->key().data(), member->key().size());
  });
  boost::json::object sorted;
  sorted.reserve(members.size());
  // A Boost.JSON object keeps insertion order, so adding the members in sorted order is what
  // orders the output.
  for (const boost::json::key_value_pair* member : members) {
    sorted.emplace(member->key(), WithSortedKeys(member->value()));
  }
  return sorted;
}

}  // namespace hub
