#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Checks and conversions of the body fields that the hub reads from dashboard commands.
namespace hub {

enum class FieldType {
  String,
  Boolean,
  Object,
  Number,  // any JSON number; where an integer is needed the fraction is dropped
  Uint8,   // a JSON number from 0 to 255, such as a step: one beyond would wrap if it were narrowed
  Any,     // any JSON value, or absent
};

struct BodyField {
  std::string_view name;
  FieldType type;
};

// True when every field is present with its JSON type and range (names are case-sensitive).
bool HasFields(const boost::json::object& body, std::span<const BodyField> fields);

// A string field that the command's row has already checked.
std::string StringField(const boost::json::object& body, std::string_view key);

// A field that HasFields accepted as FieldType::Uint8, with its fraction dropped (2.9 gives 2).
uint8_t ToUint8(const boost::json::value& number);

// A copy with the keys of every object, nested ones too, in ascending byte order: bodies that the
// server echoes are key/value maps, which are always written in that order.
boost::json::value WithSortedKeys(const boost::json::value& value);

}  // namespace hub
