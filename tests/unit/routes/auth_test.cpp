#include "routes/auth.hpp"

#include <gtest/gtest.h>

namespace {

// Credentials of the wrong shape never reach the database (it is not even open here).
TEST(AuthenticationSteps, RefuseMalformedCredentialsWith401) {
  const std::string token(36, 'a');
  struct Step {
    const char* name;
    http::Middleware step;
    const char* header;
  };
  for (const auto& [name, step, header] :
       std::vector<Step>{{"user session", routes::userSessionValidation, "X-Authorization"},
                         {"scanner session", routes::scannerSessionValidation, "X-Authorization"},
                         {"api key", routes::userApikeyTokenValidation, "X-Api-Key"}}) {
    for (const std::string& value : {std::string(), token.substr(1), token + "b"}) {
      http::Request request;
      if (!value.empty()) request.headers.emplace_back(header, value);
      auto refusal = step(request);
      ASSERT_TRUE(refusal) << name << " " << value.size();
      EXPECT_EQ(refusal->status, 401u);
      EXPECT_EQ(refusal->body, "Unauthorized");
      EXPECT_TRUE(request.locals.empty());
    }
  }
}

}  // namespace
