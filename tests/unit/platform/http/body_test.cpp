/*
 * Checks how a request body becomes named fields and uploaded files. DecodeBody picks JSON,
 * URL-encoded, multipart or XML decoding by the Content-Type header, and all of them fill the same
 * body object, so the tests can compare the fields as serialized JSON. ParseHeaderValue, tested at
 * the end, splits a header value into its main value and parameters.
 */
#include "platform/http/body.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "platform/http/bodymultipart.hpp"

namespace {

using namespace std::string_literals;

http::BodyDecoding decode(std::string contentType, std::string body) {
  http::Request request;
  // The odd letter case shows that header names match without regard to it; an empty type sends no
  // header at all.
  if (!contentType.empty()) request.headers.emplace_back("content-TYPE", std::move(contentType));
  request.body = std::move(body);
  return http::DecodeBody(request);
}

TEST(DecodeBody, JsonObjectIsKeptAsSent) {
  auto decoded = decode("Application/JSON; charset=utf-8", R"({"uSeRnAmE":"x","List":[1,{"a":null}]})");
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(boost::json::serialize(decoded.body.fields), R"({"uSeRnAmE":"x","List":[1,{"a":null}]})");
  EXPECT_TRUE(decoded.body.files.empty());
}

TEST(DecodeBody, JsonThatIsNoObjectFails) {
  // A valid array or string still fails because fields need names, and -1e309 is beyond the range
  // of a double even when nested.
  for (const char* body : {"", "[1]", "\"text\"", "{\"a\":", "{} trailing", "{\"a\":{\"b\":-1e309}}"}) {
    auto decoded = decode("application/json", body);
    EXPECT_FALSE(decoded.ok()) << body;
    EXPECT_TRUE(decoded.body.fields.empty()) << body;
  }
}

TEST(DecodeBody, UrlEncodedForm) {
  // Plus and %20 both become a space, %3D%3d gives ==, the empty pair between && is dropped, and
  // flag without an equals sign gets an empty value. The second Username loses to the first.
  auto decoded =
      decode("application/x-www-form-urlencoded", "Username=a+b%20c&Password=%3D%3d&&flag&Username=second&raw=x y");
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(boost::json::serialize(decoded.body.fields),
            R"({"Username":"a b c","Password":"==","flag":"","raw":"x y"})");

  for (const char* broken : {"a=%zz", "a=%4", "%=1", "a=b&c=100%"})
    EXPECT_FALSE(decode("application/x-www-form-urlencoded", broken).ok()) << broken;
}

// The s suffix keeps the bytes after the embedded zero, which a plain C string would lose. The
// file content also holds an empty line and --Xy, the start of the boundary, so only a full
// boundary may end the part.
const std::string twoParts =
    "preamble to be ignored\r\n"
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"ScannerName\"\r\n"
    "\r\n"
    "front door\r\n"
    "--XyZ  \r\n"
    "content-disposition: form-data; name=\"file\"; filename=\"pic \\\"1\\\".png\"\r\n"
    "Content-Type: image/png\r\n"
    "Content-Type: image/gif\r\n"
    "\r\n"
    "\x89PNG\r\n\r\n--Xy\0bytes\r\n"
    "--XyZ--\r\n"
    "epilogue"s;

TEST(DecodeBody, MultipartFieldsAndFiles) {
  auto decoded = decode("multipart/form-data; boundary=\"XyZ\"", twoParts);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(boost::json::serialize(decoded.body.fields), R"({"ScannerName":"front door"})");
  ASSERT_EQ(decoded.body.files.size(), 1u);
  const http::UploadedFile* file = decoded.body.File("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->fileName, "pic \"1\".png");
  EXPECT_EQ(file->contentType, "image/png");  // the first of the part's own headers
  // The line break before the boundary belongs to the boundary and is not part of the content.
  EXPECT_EQ(file->content, "\x89PNG\r\n\r\n--Xy\0bytes"s);
  EXPECT_EQ(decoded.body.File("File"), nullptr);
}

TEST(DecodeBody, MultipartPartsWithoutAFieldNameAreSkipped) {
  // The first three parts are passed over without failing the body. The last has an empty file
  // name, so it counts as a plain field, and the final boundary needs no line break after it.
  auto decoded = decode("multipart/form-data; boundary=b",
                        "--b\r\nContent-Disposition: attachment; name=\"x\"\r\n\r\n1\r\n"
                        "--b\r\nContent-Disposition: form-data\r\n\r\n2\r\n"
                        "--b\r\n\r\nno headers\r\n"
                        "--b\r\nContent-Disposition: form-data; name=\"empty\"; filename=\"\"\r\n\r\n\r\n"
                        "--b--");
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(boost::json::serialize(decoded.body.fields), R"({"empty":""})");
  EXPECT_TRUE(decoded.body.files.empty());
}

TEST(DecodeBody, BrokenMultipartFails) {
  const std::string part = "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n";
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
  };
  // Some bodies hold a whole valid part before the fault, such as the one with no closing
  // boundary; its field must not reach the result.
  for (const auto& c : std::vector<Case>{
           {"no boundary parameter", "multipart/form-data", "--b\r\n" + part + "--b--"},
           {"no boundary at all", "multipart/form-data; boundary=b", part},
           {"another boundary", "multipart/form-data; boundary=b", "--c\r\n" + part + "--c--"},
           {"no closing boundary", "multipart/form-data; boundary=b", "--b\r\n" + part},
           {"cut inside a part", "multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data; na"},
           {"headers never end", "multipart/form-data; boundary=b",
            "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n--b--"},
           {"header line without colon", "multipart/form-data; boundary=b",
            "--b\r\nContent-Disposition form-data\r\n\r\n1\r\n--b--"},
           {"garbage after a boundary", "multipart/form-data; boundary=b", "--bx\r\n" + part + "--b--"},
       }) {
    auto decoded = decode(c.contentType, c.body);
    EXPECT_FALSE(decoded.ok()) << c.what;
    EXPECT_TRUE(decoded.body.fields.empty() && decoded.body.files.empty()) << c.what;
  }
}

TEST(DecodeBody, FlatXmlRecord) {
  for (const char* type : {"application/xml", "text/xml; charset=utf-8"}) {
    auto decoded = decode(type,
                          "<?xml version=\"1.0\"?><UserLoginRequest><!-- c --><Username>a &amp; b</Username>"
                          "<Password><![CDATA[<pw>]]></Password><Username>second</Username><Empty/>"
                          "</UserLoginRequest>");
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The root name is not kept, the comment is skipped, the entity is decoded, CDATA is taken
    // literally and the first Username wins.
    EXPECT_EQ(boost::json::serialize(decoded.body.fields), R"({"Username":"a & b","Password":"<pw>","Empty":""})");
  }
  for (const char* broken : {"", "<a><b>1</a>", "just text"})
    EXPECT_FALSE(decode("application/xml", broken).ok()) << broken;
}

TEST(DecodeBody, OtherContentTypesFail) {
  for (const char* type : {"", "text/plain", "application/jsonx", "multipart/mixed; boundary=b"}) {
    // The body is valid JSON, so only the type can cause the failure; application/jsonx shows that
    // a matching prefix is not enough.
    auto decoded = decode(type, "{}");
    EXPECT_FALSE(decoded.ok()) << type;
    EXPECT_FALSE(decoded.error.empty()) << type;
  }
}

TEST(ParseHeaderValue, ValueAndParameters) {
  auto parsed = http::ParseHeaderValue(" Form-Data ; NAME=\"a;b\" ; flag; filename=x.png ;=bare");
  EXPECT_EQ(parsed.value, "form-data");
  EXPECT_EQ(parsed.Parameter("name"), "a;b");
  EXPECT_EQ(parsed.Parameter("filename"), "x.png");
  EXPECT_EQ(parsed.Parameter("flag"), "");
  // Only name and filename count: flag has no equals sign and =bare has no name. Parameter gives
  // an empty text for flag either way, so the count is what proves it was dropped.
  EXPECT_EQ(parsed.parameters.size(), 2u);
}

}  // namespace
