/*
 * Exercises the check of a JSON body against a table of fields, the conversion of a checked number
 * to eight bits, and the sorting of object keys. The conversion is tried only on values the check
 * has accepted. Sorted objects are compared as serialized text, because two Boost.JSON objects are
 * equal whatever the order of their keys.
 */
#include "hub/bodyfields.hpp"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <array>

namespace {

using hub::BodyField;
using hub::FieldType;

constexpr std::array<BodyField, 3> fields = {{
    {"id", FieldType::String},
    {"step", FieldType::Number},
    {"value", FieldType::Any},
}};

TEST(HasFields, RequiresEachFieldWithItsTypeAndLetsAnyBeAbsent) {
  struct Case {
    const char* body;
    bool valid;
  };
  // A member outside the table, such as "extra", does not make a body invalid, while null counts
  // as a wrong type for a String field.
  const Case cases[] = {
      {R"({"id":"a","step":1,"value":"x"})", true},
      {R"({"id":"a","step":2.9})", true},  // "value" may be absent
      {R"({"id":"a","step":-1,"value":null})", true},
      {R"({"id":"a","step":1,"value":{"k":[1]}})", true},
      {R"({"id":"a","step":1,"extra":true})", true},
      {R"({"step":1})", false},
      {R"({"id":"a"})", false},
      {R"({"id":"a","step":"2"})", false},
      {R"({"id":1,"step":1})", false},
      {R"({"id":null,"step":1})", false},
      {R"({"ID":"a","step":1})", false},  // body keys are case-sensitive
      {R"({"id":"a","step":true})", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hub::HasFields(boost::json::parse(c.body).as_object(), fields), c.valid) << c.body;
  }
}

TEST(HasFields, TakesAnEightBitNumberOnlyFromZeroTo255) {
  constexpr std::array<BodyField, 1> step = {{{"step", FieldType::Uint8}}};
  struct Case {
    const char* number;
    bool valid;
    uint8_t converted;  // when valid
  };
  // The range is checked before the fraction is dropped: 2.9 becomes 2, but 255.5 and -0.5 are
  // refused although cutting them would give 255 and 0. Without the check 258 could wrap round to
  // 2. The two long integers and 1e300 cover unsigned, signed and floating-point values.
  const Case cases[] = {
      {"0", true, 0},
      {"2", true, 2},
      {"2.9", true, 2},
      {"1e2", true, 100},
      {"255", true, 255},
      {"255.5", false, 0},
      {"256", false, 0},
      {"258", false, 0},
      {"-1", false, 0},
      {"-0.5", false, 0},
      {"1e300", false, 0},
      {"-1e300", false, 0},
      {"18446744073709551615", false, 0},
      {"-9223372036854775808", false, 0},
      {"\"2\"", false, 0},
      {"true", false, 0},
      {"null", false, 0},
  };
  for (const Case& c : cases) {
    boost::json::object body{{"step", boost::json::parse(c.number)}};
    ASSERT_EQ(hub::HasFields(body, step), c.valid) << c.number;
    if (c.valid) {
      EXPECT_EQ(hub::ToUint8(body.at("step")), c.converted) << c.number;
    }
  }
}

TEST(WithSortedKeys, OrdersTheKeysOfEveryObjectByTheirBytes) {
  boost::json::value sorted = hub::WithSortedKeys(
      boost::json::parse(R"({"step":1,"b":{"z":1,"a":2},"B":[{"y":1,"x":2},3],"\u00e9":0,"a":null})"));
  EXPECT_EQ(boost::json::serialize(sorted),
            "{\"B\":[{\"x\":2,\"y\":1},3],\"a\":null,\"b\":{\"a\":2,\"z\":1},\"step\":1,\"\xc3\xa9\":0}");
  EXPECT_EQ(hub::WithSortedKeys(boost::json::parse("\"text\"")), boost::json::parse("\"text\""));
}

}  // namespace
