/*
 * Tests how a user action is read from JSON and which bodies pass the field check. The action goes
 * by the value of the number and not by its spelling, and a number that is no action gives no
 * value.
 */
#include "hub/useractioncommand.hpp"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "hub/bodyfields.hpp"

namespace {

TEST(UserActionOf, NamesOnlyTheFourActions) {
  struct Case {
    const char* number;
    std::optional<uint8_t> action;
  };
  // Cut to 8 bits, 256 and 258 would pass for 0 and 2, so the range must be checked before
  // narrowing. 1.5 is not rounded, and the last two cases are too large for a signed 64-bit
  // integer.
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"2", 2},
      {"2.0", 2},
      {"1e0", 1},
      {"-0.0", 0},
      {"3", 3},
      {"3.0", 3},
      {"4", std::nullopt},
      {"-1", std::nullopt},
      {"256", std::nullopt},
      {"258", std::nullopt},
      {"1.5", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"1e300", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hub::UserActionOf(boost::json::parse(c.number)), c.action) << c.number;
  }
}

TEST(UserActionTaskStepFields, RefuseABodyWithAMissingOrWronglyTypedField) {
  const char* complete = R"({"action":0,"groupTaskId":"g","category":"C","groupId":"x","step":1,"taskStepId":"s"})";
  EXPECT_TRUE(hub::HasFields(boost::json::parse(complete).as_object(), hub::UserActionTaskStepFields));
  // Each body differs from the complete one in a single field, which is absent, null or of the
  // wrong type, so that field alone causes the refusal.
  const char* refused[] = {
      R"({"groupTaskId":"g","category":"C","groupId":"x","step":1,"taskStepId":"s"})",
      R"({"action":"0","groupTaskId":"g","category":"C","groupId":"x","step":1,"taskStepId":"s"})",
      R"({"action":0,"groupTaskId":1,"category":"C","groupId":"x","step":1,"taskStepId":"s"})",
      R"({"action":0,"groupTaskId":"g","category":"C","groupId":null,"step":1,"taskStepId":"s"})",
      R"({"action":0,"groupTaskId":"g","category":"C","groupId":"x","step":"1","taskStepId":"s"})",
      R"({"action":0,"groupTaskId":"g","category":"C","groupId":"x","step":1})",
  };
  for (const char* body : refused) {
    EXPECT_FALSE(hub::HasFields(boost::json::parse(body).as_object(), hub::UserActionTaskStepFields)) << body;
  }
}

}  // namespace
