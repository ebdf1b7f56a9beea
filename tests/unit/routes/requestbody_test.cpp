/*
 * Tests how request bodies become records and how they are then checked. ParseBody picks a reader
 * by content type and fills the record, ValidateBody afterwards looks at required fields. Both
 * return an empty optional when all is well and the response to send when it is not, so
 * EXPECT_FALSE here means success.
 */
#include "routes/requestbody.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace {

http::Request withBody(std::string contentType, std::string body) {
  http::Request request;
  request.headers.emplace_back("Content-Type", std::move(contentType));
  request.body = std::move(body);
  return request;
}

TEST(RequestBody, EveryContentTypeFillsTheRecord) {
  struct Case {
    std::string contentType;
    std::string body;
  };
  // The same login arrives in four encodings. The JSON row also shows that key case is ignored and
  // that an unknown key is skipped; in the form row %3D has to be decoded to the equals sign of
  // cHc=.
  for (const auto& c : std::vector<Case>{
           {"application/json", R"({"uSeRnAmE":"admin","PASSWORD":"cHc=","Other":1})"},
           {"application/x-www-form-urlencoded", "username=admin&password=cHc%3D"},
           {"application/xml", "<r><Username>admin</Username><password>cHc=</password></r>"},
           {"multipart/form-data; boundary=b",
            "--b\r\nContent-Disposition: form-data; name=\"Username\"\r\n\r\nadmin\r\n"
            "--b\r\nContent-Disposition: form-data; name=\"Password\"\r\n\r\ncHc=\r\n--b--\r\n"},
       }) {
    records::UserLoginRequest login;
    EXPECT_FALSE(routes::ParseBody(withBody(c.contentType, c.body), login)) << c.contentType;
    EXPECT_EQ(login.Username, "admin") << c.contentType;
    EXPECT_EQ(login.Password, "cHc=") << c.contentType;
  }
}

TEST(RequestBody, AnExactKeyWinsOverOneInOtherCase) {
  records::UserLoginRequest login;
  EXPECT_FALSE(routes::ParseBody(withBody("application/json", R"({"username":"a","Username":"b"})"), login));
  EXPECT_EQ(login.Username, "b");
}

TEST(RequestBody, ParseFailuresAnswer400WithTheErrorAsJsonString) {
  // In order: a number where a string belongs, JSON cut off before its closing brace, an
  // unsupported content type, and a multipart body without its closing boundary.
  for (const auto& [contentType, body] : std::vector<std::pair<std::string, std::string>>{
           {"application/json", R"({"Username":5})"},
           {"application/json", R"({"Username":"a")"},
           {"text/plain", "Username=a"},
           {"multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"}}) {
    records::UserLoginRequest login;
    auto refusal = routes::ParseBody(withBody(contentType, body), login);
    // Has to be an ASSERT, because the refusal is dereferenced right after it.
    ASSERT_TRUE(refusal) << body;
    EXPECT_EQ(refusal->status, 400u);
    // Parsing throws if the body is not JSON, which also fails the test.
    boost::json::value answer = boost::json::parse(refusal->body);
    ASSERT_TRUE(answer.is_string()) << refusal->body;
    EXPECT_FALSE(answer.as_string().empty());
  }
}

TEST(RequestBody, NullFieldsStayEmptyAndFailValidation) {
  records::UserLoginRequest login;
  // A null for a string field is no parse error; it leaves the field empty. The refusal therefore
  // comes from the validation step, and its body is plain text where a parse failure gives a JSON
  // string.
  ASSERT_FALSE(routes::ParseBody(withBody("application/json", R"({"Username":null,"Password":"x"})"), login));
  auto refusal = routes::ValidateBody(login);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->status, 400u);
  EXPECT_EQ(refusal->body, "Bad Request");
}

TEST(RequestBody, RawAndLowerCaseFields) {
  records::ApiGroupTaskRequest start;
  // The nested array is kept as a JSON value and not converted, so serializing it gives back the
  // same text.
  ASSERT_FALSE(routes::ParseBody(
      withBody("application/json", R"({"category":"c","groupId":"g","description":"d","globalInputs":[{"name":"x"}]})"),
      start));
  EXPECT_EQ(boost::json::serialize(start.GlobalInputs), R"([{"name":"x"}])");
  EXPECT_FALSE(routes::ValidateBody(start));

  records::ApiGroupTaskRequest missing;
  // Missing keys also get past parsing. GlobalInputs then stays a JSON null, and validation is
  // what refuses the record.
  ASSERT_FALSE(routes::ParseBody(withBody("application/json", R"({"Category":"c"})"), missing));
  EXPECT_TRUE(missing.GlobalInputs.is_null());
  EXPECT_TRUE(routes::ValidateBody(missing));

  records::ApiEquipmentDocumentationRequest equipment;
  ASSERT_FALSE(routes::ParseBody(withBody("application/json", R"({"id":"42"})"), equipment));
  EXPECT_EQ(equipment.Id, "42");
}

}  // namespace
