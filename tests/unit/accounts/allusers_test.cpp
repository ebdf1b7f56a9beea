/*
 * Checks how the body of a new-user request is read, limited, logged and answered. The reader
 * returns a variant, either the filled request or one fault, so each test first asserts which
 * alternative it holds. Bodies are written as JSON text and parsed by a small helper, while the
 * bodies produced are compared as written text, which makes key order and escaping part of the
 * expectation.
 */
#include "accounts/allusers.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>

#include "base/utils.hpp"

namespace {

using accounts::NewUserBodyFault;
using accounts::NewUserRequest;
using accounts::ReadNewUserRequest;

// Returns the object by value, since the parsed value is a temporary that ends with this
// statement.
boost::json::object body(std::string_view json) { return boost::json::parse(json).as_object(); }

TEST(ReadNewUserRequest, TakesTheFourStringFields) {
  // The unknown key Extra, a number here, must not make the body fail.
  auto read =
      ReadNewUserRequest(body(R"({"Username":"anna","Email":"","Password":"c2VjcmV0","RoleId":"r1","Extra":5})"));
  ASSERT_TRUE(std::holds_alternative<NewUserRequest>(read));
  const auto& request = std::get<NewUserRequest>(read);
  EXPECT_EQ(request.Username, "anna");
  EXPECT_EQ(request.Email, "");  // an empty address is a present field
  EXPECT_EQ(request.Password, "c2VjcmV0");
  EXPECT_EQ(request.RoleId, "r1");
}

TEST(ReadNewUserRequest, RefusesAbsentNullAndMistypedFields) {
  struct Case {
    const char* json;
    NewUserBodyFault fault;
  };
  // The first four rows each leave out one field. Null counts as missing, not as mistyped, and so
  // does a key in another letter case.
  const Case cases[] = {
      {R"({"Email":"a@b","Password":"eA==","RoleId":"r"})", NewUserBodyFault::MissingField},
      {R"({"Username":"ab","Password":"eA==","RoleId":"r"})", NewUserBodyFault::MissingField},
      {R"({"Username":"ab","Email":"a@b","RoleId":"r"})", NewUserBodyFault::MissingField},
      {R"({"Username":"ab","Email":"a@b","Password":"eA=="})", NewUserBodyFault::MissingField},
      {R"({"Username":null,"Email":"a@b","Password":"eA==","RoleId":"r"})", NewUserBodyFault::MissingField},
      {R"({"username":"ab","Email":"a@b","Password":"eA==","RoleId":"r"})", NewUserBodyFault::MissingField},
      {R"({"Username":"ab","Email":"a@b","Password":"eA==","RoleId":7})", NewUserBodyFault::WrongType},
      {R"({"Username":["ab"],"Email":"a@b","Password":"eA==","RoleId":"r"})", NewUserBodyFault::WrongType},
      {R"({"Username":false,"Email":"a@b","Password":"eA==","RoleId":"r"})", NewUserBodyFault::WrongType},
      // A missing field is reported even when an earlier one is mistyped.
      {R"({"Username":1,"Email":"a@b","Password":"eA=="})", NewUserBodyFault::MissingField},
  };
  for (const Case& c : cases) {
    auto read = ReadNewUserRequest(body(c.json));
    // Stops here on the wrong alternative, because std::get below would throw; the JSON tells
    // which row failed.
    ASSERT_TRUE(std::holds_alternative<NewUserBodyFault>(read)) << c.json;
    EXPECT_EQ(std::get<NewUserBodyFault>(read), c.fault) << c.json;
  }
}

TEST(IsUsernameLengthValid, CountsBytesWithInclusiveBounds) {
  EXPECT_FALSE(accounts::IsUsernameLengthValid(""));
  EXPECT_FALSE(accounts::IsUsernameLengthValid("a"));
  EXPECT_TRUE(accounts::IsUsernameLengthValid("ab"));
  EXPECT_TRUE(accounts::IsUsernameLengthValid(std::string(20, 'x')));
  EXPECT_FALSE(accounts::IsUsernameLengthValid(std::string(21, 'x')));
  // "ä" is two bytes: one of them is long enough, eleven are too long.
  EXPECT_TRUE(accounts::IsUsernameLengthValid("\xc3\xa4"));
  std::string eleven;
  // Eleven two-byte letters make 22 bytes, over the limit of 20, although a count of characters
  // would accept them.
  for (int i = 0; i < 11; ++i) eleven += "\xc3\xa4";
  EXPECT_FALSE(accounts::IsUsernameLengthValid(eleven));
}

TEST(NewUserBodyForLog, LeavesOutOnlyThePassword) {
  // RoleId is null to show that it is kept as it stands, and the absent Email is not added.
  auto shown = accounts::NewUserBodyForLog(body(R"({"Username":"ab","Password":"c2VjcmV0","RoleId":null})"));
  EXPECT_EQ(base::MarshalJson(shown), R"({"Username":"ab","RoleId":null})");
}

TEST(NewUserCreatedBody, AnnouncesAnOfflineActiveUserInFieldOrder) {
  NewUserRequest request{.Username = "a<b", .Email = "e@x", .Password = "eA==", .RoleId = "r1"};
  EXPECT_EQ(base::MarshalJson(accounts::NewUserCreatedBody("id1", request)),
            R"({"Id":"id1","Username":"a\u003cb","RoleId":"r1","ConnectionStatus":0,"Deactivated":false})");
}

}  // namespace
