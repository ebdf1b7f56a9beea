/*
 * Checks how a request gives out its headers and query values, and how a raw target becomes a
 * decoded path. Lookups give the first of several equal names, and a missing query name can be
 * told from an empty value.
 */
#include "platform/http/request.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Request, HeaderIgnoresNameCaseAndGivesTheFirstValue) {
  http::Request r;
  r.headers = {{"X-Authorization", "first"}, {"x-authorization", "second"}, {"Empty", ""}};
  EXPECT_EQ(r.Header("x-AUTHORIZATION"), "first");
  EXPECT_TRUE(r.HasHeader("empty"));
  EXPECT_EQ(r.Header("Empty"), "");
  EXPECT_FALSE(r.HasHeader("X-Api-Key"));
  EXPECT_EQ(r.Header("X-Api-Key"), "");
}

TEST(Request, QueryDecodesTheFirstValue) {
  http::Request r;
  r.target = "/ws?auth=abc%2Ddef&name=John+Doe&auth=second&empty=&flag";
  EXPECT_EQ(r.Query("auth"), "abc-def");
  EXPECT_EQ(r.Query("name"), "John Doe");
  EXPECT_EQ(r.Query("empty"), "");
  EXPECT_EQ(r.Query("flag"), "");
  // Unlike header names, query names are matched by exact case.
  EXPECT_EQ(r.Query("AUTH"), std::nullopt);
  EXPECT_EQ(r.Query("missing"), std::nullopt);
  r.target = "/v1/log/";
  EXPECT_EQ(r.Query("date"), std::nullopt);
}

TEST(DecodeTargetPath, DecodesThePathAndDropsTheQuery) {
  EXPECT_EQ(http::DecodeTargetPath("/avatars/a%20b.png?x=1"), "/avatars/a b.png");
  EXPECT_EQ(http::DecodeTargetPath("/a+b"), "/a+b");
  EXPECT_EQ(http::DecodeTargetPath("/%2e%2e/secret"), "/../secret");
  // The length 9 keeps the decoded NUL in the expected string: 4 characters, the NUL and 4 more.
  EXPECT_EQ(http::DecodeTargetPath("/nul%00byte"), std::string("/nul\0byte", 9));
  EXPECT_EQ(http::DecodeTargetPath("http://example.test/v1/log?date=1"), "/v1/log");
  EXPECT_EQ(http::DecodeTargetPath("?only=query"), "/");
  EXPECT_EQ(http::DecodeTargetPath("/bad%zzescape"), std::nullopt);
}

}  // namespace
