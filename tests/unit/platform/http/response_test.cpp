/*
 * Checks the reason phrases and the small factories that build responses from a status and a text.
 * Header lists are compared whole, so order and spelling count.
 */
#include "platform/http/response.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ReasonPhrase, UsesTheClassicNames) {
  struct Case {
    unsigned status;
    const char* phrase;
  };
  // 299 stands for a status without a known phrase, which gives an empty text rather than an
  // error.
  for (const Case& c : {Case{200, "OK"}, Case{201, "Created"}, Case{204, "No Content"}, Case{400, "Bad Request"},
                        Case{401, "Unauthorized"}, Case{404, "Not Found"}, Case{405, "Method Not Allowed"},
                        Case{413, "Request Entity Too Large"}, Case{422, "Unprocessable Entity"},
                        Case{426, "Upgrade Required"}, Case{500, "Internal Server Error"}, Case{299, ""}}) {
    EXPECT_EQ(http::ReasonPhrase(c.status), c.phrase) << c.status;
  }
}

TEST(Response, FactoriesSetStatusBodyAndContentType) {
  http::Response status = http::Response::Status(422);
  EXPECT_EQ(status.status, 422u);
  EXPECT_EQ(status.body, "Unprocessable Entity");
  EXPECT_EQ(status.headers, (decltype(status.headers){{"Content-Type", "text/plain; charset=utf-8"}}));

  http::Response json = http::Response::Json(200, R"({"a":1})");
  EXPECT_EQ(json.body, R"({"a":1})");
  EXPECT_EQ(json.headers, (decltype(json.headers){{"Content-Type", "application/json"}}));
}

TEST(Response, SetHeaderReplacesRegardlessOfCase) {
  http::Response r = http::Response::Text(200, "x");
  // The replaced header keeps its place in the list but takes the new spelling of its name; an
  // unknown name is added at the end.
  r.SetHeader("content-type", "text/csv");
  r.SetHeader("X-One", "1");
  EXPECT_EQ(r.headers, (decltype(r.headers){{"content-type", "text/csv"}, {"X-One", "1"}}));
}

}  // namespace
