#include "platform/json/parse.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace {

TEST(JsonParse, RefusesNumbersNoDoubleHolds) {
  // Boost.JSON reads each of these as infinity or NaN; 0e400 is zero, but its parser gives NaN.
  for (const char* text : {"1e400", "-1e309", "0e3000110", R"({"a":[1,{"b":1e999}]})", "not json"}) {
    std::string error;
    EXPECT_FALSE(json::Parse(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(JsonParse, KeepsEveryFiniteValue) {
  for (const char* text :
       {"1.7976931348623157e308", "-5e-324", "1e-400", "18446744073709551615", R"({"a":[null,"x"]})"}) {
    std::string error;
    std::optional<boost::json::value> value = json::Parse(text, error);
    ASSERT_TRUE(value) << text << ": " << error;
    EXPECT_EQ(*value, boost::json::parse(text)) << text;
  }
}

}  // namespace
