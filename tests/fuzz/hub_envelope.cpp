// A text frame from a dashboard: the envelope, then the body-field checks and conversions that
// the command table applies to it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utils.hpp"
#include "hub/bodyfields.hpp"
#include "hub/envelope.hpp"
#include "require.hpp"

namespace {

constexpr std::array<hub::BodyField, 5> kFields{{
    {"GroupTaskId", hub::FieldType::String},
    {"Step", hub::FieldType::Number},
    {"Value", hub::FieldType::Any},
    {"Enabled", hub::FieldType::Boolean},
    {"changes", hub::FieldType::Object},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto message = hub::ParseReceivedMessage(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!message) {
    fuzz::Require(!error.empty(), "a refused message has a reason");
    return 0;
  }
  fuzz::Require(!hub::DescribeForLog(*message).empty(), "every received message can be logged");
  for (size_t count = 0; count <= kFields.size(); ++count) {
    if (!hub::HasFields(message->Body, std::span(kFields).first(count))) break;
    if (count > 0 && kFields[count - 1].type == hub::FieldType::String)
      (void)hub::StringField(message->Body, kFields[count - 1].name);
  }
  // ToUint8 is defined for what HasFields accepted as a step.
  for (const auto& member : message->Body) {
    const hub::BodyField asStep[] = {{member.key(), hub::FieldType::Uint8}};
    if (hub::HasFields(message->Body, asStep)) (void)hub::ToUint8(member.value());
  }
  boost::json::value sorted = hub::WithSortedKeys(message->Body);
  fuzz::Require(sorted.as_object().size() == message->Body.size(), "sorting keeps every key");
  return 0;
}
