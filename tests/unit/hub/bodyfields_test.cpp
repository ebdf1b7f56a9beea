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

TEST(ToUint8, DropsTheFractionAndKeepsTheLowEightBits) {
  struct Case {
    const char* number;
    uint8_t expected;
  };
  const Case cases[] = {
      {"2", 2},     {"2.9", 2},    {"0.5", 0},    {"255", 255}, {"256", 0},
      {"258", 2},   {"-1", 255},   {"-1.5", 255}, {"1e2", 100}, {"18446744073709551615", 255},
      {"1e300", 0}, {"-1e300", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(hub::ToUint8(boost::json::parse(c.number)), c.expected) << c.number;
}

TEST(WithSortedKeys, OrdersTheKeysOfEveryObjectByTheirBytes) {
  boost::json::value sorted = hub::WithSortedKeys(
      boost::json::parse(R"({"step":1,"b":{"z":1,"a":2},"B":[{"y":1,"x":2},3],"\u00e9":0,"a":null})"));
  EXPECT_EQ(boost::json::serialize(sorted),
            "{\"B\":[{\"x\":2,\"y\":1},3],\"a\":null,\"b\":{\"a\":2,\"z\":1},\"step\":1,\"\xc3\xa9\":0}");
  EXPECT_EQ(hub::WithSortedKeys(boost::json::parse("\"text\"")), boost::json::parse("\"text\""));
}

}  // namespace
