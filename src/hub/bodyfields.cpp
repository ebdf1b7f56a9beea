#include "hub/bodyfields.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace hub {

namespace {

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
    case FieldType::Any:
      return true;
  }
  return false;
}

}  // namespace

bool HasFields(const boost::json::object& body, std::span<const BodyField> fields) {
  return std::ranges::all_of(fields, [&body](const BodyField& field) {
    const boost::json::value* value = body.if_contains(field.name);
    if (!value) return field.type == FieldType::Any;
    return hasType(*value, field.type);
  });
}

uint8_t ToUint8(const boost::json::value& number) {
  if (const int64_t* i = number.if_int64()) return static_cast<uint8_t>(*i);
  if (const uint64_t* u = number.if_uint64()) return static_cast<uint8_t>(*u);
  if (const double* d = number.if_double()) {
    double whole = std::trunc(*d);
    // Outside this range (and for NaN) the conversion to an integer would be undefined.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!(whole > -limit && whole < limit)) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(whole));
  }
  return 0;
}

std::string StringField(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

boost::json::value WithSortedKeys(const boost::json::value& value) {
  if (const boost::json::array* array = value.if_array()) {
    boost::json::array sorted;
    sorted.reserve(array->size());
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
  for (const boost::json::key_value_pair* member : members) {
    sorted.emplace(member->key(), WithSortedKeys(member->value()));
  }
  return sorted;
}

}  // namespace hub
