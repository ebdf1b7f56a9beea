/*
 * Checks shared helpers: session tokens, password length, JSON output, key lookup, lower-casing
 * and the validation of request records. The JSON tests compare exact text, because escapes and
 * number forms are part of what MarshalJson promises. The validator tests bring two small records,
 * each giving its name and its field values through ValidationFields. ValidateStruct returns the
 * failures in that field order, or an empty optional when there are none, and MarshalJson can
 * write the list as it is.
 */
#include "base/utils.hpp"

#include <gtest/gtest.h>

#include <set>

#include "base/validator.hpp"

namespace {

TEST(GenerateSession, HasTheTokenShapeAndDiffersEachTime) {
  std::set<std::string> seen;
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int n = 0; n < 200; ++n) {
    auto token = base::GenerateSession();
    ASSERT_TRUE(token);
    ASSERT_EQ(token->size(), 36u);
    for (size_t i = 0; i < token->size(); ++i) {
      // Hyphens at these four places split the 36 characters into groups of 8, 4, 4, 4 and 12, as
      // in a UUID, but the other characters may be any digit or letter, not just hexadecimal ones.
      if (i == 8 || i == 13 || i == 18 || i == 23)
        EXPECT_EQ((*token)[i], '-');
      else
        EXPECT_NE(alphabet.find((*token)[i]), std::string::npos) << *token;
    }
    seen.insert(*token);
  }
  // A set drops duplicates, so 200 entries mean that no token came up twice.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(IsPasswordLengthValid, CountsBytes) {
  // The limits of 6 and 64 are both inclusive, and each is tested together with its neighbour
  // outside.
  EXPECT_FALSE(base::IsPasswordLengthValid("12345"));
  EXPECT_TRUE(base::IsPasswordLengthValid("123456"));
  EXPECT_TRUE(base::IsPasswordLengthValid(std::string(64, 'x')));
  EXPECT_FALSE(base::IsPasswordLengthValid(std::string(65, 'x')));
  EXPECT_TRUE(base::IsPasswordLengthValid("\xc3\xa4\xc3\xb6\xc3\xbc"));  // three two-byte characters
}

TEST(MarshalJson, EscapesMarkupCharactersInsideStrings) {
  boost::json::value v = {{"Value", "<b>&</b>"}, {"n", 1}, {"a<b", ""}};
  // Keys are escaped like values, while the slash is left as it is.
  EXPECT_EQ(base::MarshalJson(v), R"({"Value":"\u003cb\u003e\u0026\u003c/b\u003e","n":1,"a\u003cb":""})");
}

TEST(MarshalJson, WritesNumbersInTheirShortestForm) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // Exponents appear at 1e21 and at 1e-7, while 1e20 and 0.000001 are still written out in full.
  // The 20-digit number is too large for a signed 64-bit integer and would lose its last digits as
  // a double, so it has to stay unsigned.
  for (const auto& c : std::vector<Case>{{"2.5", "2.5"},
                                         {"5.0", "5"},
                                         {"-0.1", "-0.1"},
                                         {"12345678901234567890", "12345678901234567890"},
                                         {"-42", "-42"},
                                         {"1e21", "1e+21"},
                                         {"1e20", "100000000000000000000"},
                                         {"0.0000001", "1e-7"},
                                         {"0.000001", "0.000001"}}) {
    EXPECT_EQ(base::MarshalJson(boost::json::parse(c.input)), c.expected) << c.input;
  }
}

TEST(MarshalJson, EscapesControlAndSeparatorCharactersAndRepairsInvalidText) {
  // The bytes e2 80 a8 are U+2028, a line separator, which is escaped. The byte ff can never occur
  // in UTF-8 and becomes U+FFFD, while the valid two-byte letter at the end passes through
  // unchanged.
  boost::json::value v(std::string_view("a\"\\\n\x01\xe2\x80\xa8\xff\xc3\xa4"));
  EXPECT_EQ(base::MarshalJson(v), R"("a\"\\\n\u0001\u2028\ufffd)"
                                  "\xc3\xa4\"");
}

TEST(FindKey, PrefersExactMatchThenFoldsCase) {
  boost::json::object o = {{"id", 1}, {"Name", 2}, {"name", 3}};
  EXPECT_EQ(base::FindKey(o, "Id")->as_int64(), 1);
  EXPECT_EQ(base::FindKey(o, "name")->as_int64(), 3);
  // Both "Name" and "name" match when case is folded; the one that comes first in the object wins,
  // hence 2.
  EXPECT_EQ(base::FindKey(o, "NAME")->as_int64(), 2);
  EXPECT_EQ(base::FindKey(o, "missing"), nullptr);
}

TEST(ToLowerUnicode, LowersBeyondAscii) {
  EXPECT_EQ(base::ToLowerUnicode("Production"), "production");
  EXPECT_EQ(base::ToLowerUnicode("\xc3\x84RGER"), "\xc3\xa4rger");  // Ärger
  EXPECT_EQ(base::ToLowerUnicode("\xce\xa9mega"), "\xcf\x89mega");  // Ωmega
}

struct LoginRequest {
  static constexpr std::string_view RecordName = "UserLoginRequest";
  std::string Username;
  std::string Password;
  // The views point into the record's own strings, so the record must outlive the returned values.
  std::vector<base::FieldValue> ValidationFields() const {
    return {{"Username", std::string_view(Username)}, {"Password", std::string_view(Password)}};
  }
};

struct GroupTaskRequest {
  static constexpr std::string_view RecordName = "ApiGroupTaskRequest";
  std::string Category, GroupId, Description;
  const boost::json::value* GlobalInputs = nullptr;
  std::vector<base::FieldValue> ValidationFields() const {
    return {{"Category", std::string_view(Category)},
            {"GroupId", std::string_view(GroupId)},
            {"Description", std::string_view(Description)},
            {"GlobalInputs", GlobalInputs}};
  }
};

TEST(Validator, LoginRules) {
  struct Case {
    std::string username;
    std::string tag;  // empty: passes
    std::string value;
  };
  const std::string twenty = "abcdefghijklmnopqrst";
  std::string twentyWide;
  // 20 letters but 40 bytes: the case passes only if the limit of 20 counts characters, unlike the
  // password length above.
  for (int i = 0; i < 20; ++i) twentyWide += "\xc3\xa4";
  // An empty name is reported as "required" and not as "min" too, so a field yields one failure
  // here even when it breaks two rules.
  for (const auto& c : std::vector<Case>{{"a", "min", "2"},
                                         {"", "required", ""},
                                         {"ab", "", ""},
                                         {twenty, "", ""},
                                         {twenty + "u", "max", "20"},
                                         {twentyWide, "", ""}}) {
    // The password is valid in each case, so a single failure can only come from the username.
    auto failures = base::ValidateStruct(LoginRequest{c.username, "pw"});
    if (c.tag.empty()) {
      EXPECT_FALSE(failures) << c.username;
      continue;
    }
    ASSERT_TRUE(failures) << c.username;
    ASSERT_EQ(failures->size(), 1u);
    EXPECT_EQ((*failures)[0].FailedField, "UserLoginRequest.Username");
    EXPECT_EQ((*failures)[0].Tag, c.tag);
    EXPECT_EQ((*failures)[0].Value, c.value);
  }
}

TEST(Validator, ReportsEveryFailingFieldInRecordOrder) {
  auto failures = base::ValidateStruct(GroupTaskRequest{});
  ASSERT_TRUE(failures);
  std::vector<std::string> fields;
  for (const auto& f : *failures) fields.push_back(f.FailedField);
  EXPECT_EQ(fields, (std::vector<std::string>{"ApiGroupTaskRequest.Category", "ApiGroupTaskRequest.GroupId",
                                              "ApiGroupTaskRequest.Description", "ApiGroupTaskRequest.GlobalInputs"}));
  // A null pointer fails above and a JSON null fails here, but an empty list passes: the value has
  // to be present, not filled.
  boost::json::value null;
  boost::json::value list = boost::json::array{};
  EXPECT_TRUE(base::ValidateStruct(GroupTaskRequest{"c", "g", "d", &null}));
  EXPECT_FALSE(base::ValidateStruct(GroupTaskRequest{"c", "g", "d", &list}));
}

TEST(Validator, ErrorResponseJson) {
  auto failures = base::ValidateStruct(LoginRequest{"a", ""});
  ASSERT_TRUE(failures);
  EXPECT_EQ(base::MarshalJson(*failures),
            R"([{"FailedField":"UserLoginRequest.Username","Tag":"min","Value":"2"},)"
            R"({"FailedField":"UserLoginRequest.Password","Tag":"required","Value":""}])");
}

}  // namespace
