/*
 * Checks the authentication steps run on a request: each returns a refusal, or nothing when the
 * request may go on, and an accepted user session leaves its caller in request.context. The steps
 * work on an in-memory session, repositories over an unopened database and a clock the test moves
 * by hand.
 */
#include "routes/auth.hpp"

#include <gtest/gtest.h>

#include "platform/crypto/hashing.hpp"
#include "routes/caller.hpp"
#include "support/fakeclock.hpp"

namespace {

using namespace std::chrono_literals;

// Stands in for the session table: one stored session, found by its exact id only.
class OneSession final : public store::UsersRepository {
 public:
  explicit OneSession(store::Database& db) : UsersRepository(db) {}
  store::Outcome<std::optional<records::UserSession>> FindSession(const std::string& sessionId) override {
    // Counted before the comparison, so a lookup that finds nothing is counted as well.
    ++lookups;
    if (sessionId != stored.Id) return std::optional<records::UserSession>{};
    return std::optional<records::UserSession>{stored};
  }
  records::UserSession stored;
  int lookups = 0;
};

// Members are built in this order, and each takes references to ones above it, so auth has to come
// last.
struct Steps {
  store::Database closed;  // never opened: every statement fails
  OneSession users{closed};
  store::ScannersRepository scanners{closed};
  store::ApiKeysRepository apiKeys{closed};
  store::RolesRepository roles{closed};
  realtime::Registry registry;
  realtime::Delivery delivery{registry, users, roles};
  logs::Catalogues catalogues;
  FakeClock clock;
  logs::ActivityLog log{{}, catalogues, clock};
  routes::Authentication auth{users, scanners, apiKeys, delivery, log, clock};
};

http::Request withHeader(const char* name, const std::string& value) {
  http::Request request;
  request.headers.emplace_back(name, value);
  return request;
}

// Credentials of the wrong shape never reach the database.
TEST(AuthenticationSteps, RefuseMalformedCredentialsWith401) {
  Steps s;
  const std::string token(36, 'a');
  struct Step {
    const char* name;
    // The three steps share this signature, which lets one loop run them through a pointer to
    // member.
    std::optional<http::Response> (routes::Authentication::*step)(http::Request&) const;
    const char* header;
  };
  for (const auto& [name, step, header] :
       std::vector<Step>{{"user session", &routes::Authentication::UserSession, "X-Authorization"},
                         {"scanner session", &routes::Authentication::ScannerSession, "X-Authorization"},
                         {"api key", &routes::Authentication::ApiKey, "X-Api-Key"}}) {
    // A well-formed token has 36 characters; these values have 0, 35 and 37. For the empty one the
    // header is left out altogether.
    for (const std::string& value : {std::string(), token.substr(1), token + "b"}) {
      http::Request request = value.empty() ? http::Request{} : withHeader(header, value);
      auto refusal = (s.auth.*step)(request);
      ASSERT_TRUE(refusal) << name << " " << value.size();
      EXPECT_EQ(refusal->status, 401u);
      EXPECT_EQ(refusal->body, "Unauthorized");
      EXPECT_FALSE(request.context.has_value());
    }
  }
  EXPECT_EQ(s.users.lookups, 0);
}

// A session is valid strictly before its expiry time, read from the injected clock.
TEST(AuthenticationSteps, UserSessionExpiresAtItsExpiryTime) {
  Steps s;
  const std::string token(36, 'a');
  // The table holds the SHA-256 of the token in hex while the header carries the token itself, so
  // the session is found only if the step hashes before it looks up.
  s.users.stored = {.Id = crypto::Sha256Hex(token),
                    .IdForDeletion = "d",
                    .UserId = "u",
                    .UserAgent = "ua",
                    .LastUsed = base::ZeroTime,
                    .ExpiresAt = s.clock.Now() + 1s};

  http::Request valid = withHeader("X-Authorization", token);
  // ASSERT ends the test on a refusal, before CallerOf would read a context that was never set.
  ASSERT_FALSE(s.auth.UserSession(valid));
  const auto& caller = routes::CallerOf<routes::CallingUser>(valid);
  EXPECT_EQ(caller.userId, "u");
  EXPECT_EQ(caller.sessionId, s.users.stored.Id);

  // The clock now equals ExpiresAt exactly, and equality already counts as expired.
  s.clock.Advance(1s);
  // A fresh request, since the first one already carries a caller and would spoil the check for an
  // empty context.
  http::Request expired = withHeader("X-Authorization", token);
  auto refusal = s.auth.UserSession(expired);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->status, 401u);
  EXPECT_FALSE(expired.context.has_value());
}

}  // namespace
