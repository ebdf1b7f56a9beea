/*
 * Exercises the two credential header readers with requests built in memory. A value is handed out
 * when it is exactly 36 characters long, whatever those characters are, and when it stands in the
 * header belonging to that reader. Each built request carries an unrelated header first, so a
 * reader has to search the list and cannot just take the first entry.
 */
#include "routes/authheaders.hpp"

#include <gtest/gtest.h>

namespace {

http::Request withHeader(std::string name, std::string value) {
  http::Request request;
  request.headers.emplace_back("User-Agent", "test");
  request.headers.emplace_back(std::move(name), std::move(value));
  return request;
}

TEST(CredentialHeaders, OnlyTheTokenLengthIsAccepted) {
  // Groups of 8, 4, 4, 4 and 12 characters plus four hyphens make 36; the cases below shorten it
  // to 35 and lengthen it to 37.
  const std::string token = "abcdefgh-ijkl-mnop-qrst-uvwxyz012345";
  ASSERT_EQ(token.size(), 36u);
  struct Case {
    std::string value;
    bool accepted;
  };
  for (const auto& c : std::vector<Case>{{token, true},
                                         {token.substr(0, 35), false},
                                         {token + "6", false},
                                         {"", false},
                                         {std::string(36, ' '), true}}) {
    for (const char* name : {"X-Authorization", "x-authorization", "X-AUTHORIZATION"}) {
      const http::Request request = withHeader(name, c.value);
      auto credential = routes::GetXAuhorizationHeader(request);
      EXPECT_EQ(credential.has_value(), c.accepted) << name << " " << c.value.size();
      EXPECT_EQ(credential.value_or(""), c.accepted ? c.value : "");
    }
    for (const char* name : {"X-Api-Key", "x-api-key"}) {
      auto credential = routes::GetXApiKeyHeader(withHeader(name, c.value));
      EXPECT_EQ(credential.has_value(), c.accepted) << name << " " << c.value.size();
    }
  }
}

TEST(CredentialHeaders, EachStepReadsItsOwnHeader) {
  const std::string token(36, 'a');
  EXPECT_FALSE(routes::GetXAuhorizationHeader(http::Request{}));
  EXPECT_FALSE(routes::GetXAuhorizationHeader(withHeader("X-Api-Key", token)));
  EXPECT_FALSE(routes::GetXApiKeyHeader(withHeader("X-Authorization", token)));
  // The standard Authorization header does not stand in for X-Authorization.
  EXPECT_FALSE(routes::GetXAuhorizationHeader(withHeader("Authorization", token)));
}

}  // namespace
