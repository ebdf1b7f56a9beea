/*
 * Checks how a user's request to change name, email or password is parsed and then decided, with
 * the account lookups answered from memory. The decide helper runs both steps: the JSON becomes
 * ProfileChanges, and DecideProfileUpdate turns these into an outcome and the values to store. A
 * refusal carries a code for the field at fault and nothing to store. Tests that reach a decision
 * capture the console, because refusals write log lines.
 */
#include "accounts/userprofilechanges.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "base/utils.hpp"
#include "support/logtestsupport.hpp"

namespace {

using accounts::ProfileOutcome;

// "secret1" and "newpass" as the dashboard sends them.
constexpr const char* secret1 = "c2VjcmV0MQ==";
constexpr const char* newpass = "bmV3cGFzcw==";

// A user "alice" <alice@x> whose password is "secret1"; hashes are marked, not computed.
struct FakeAccounts {
  std::set<std::string> usernames{"alice", "bob"};
  std::set<std::string> emails{"alice@x", "bob@x"};
  bool hashFails = false;
  // Lets a test show that a refused request never got as far as hashing.
  int hashCalls = 0;

  // The name, email and hash callbacks hold a pointer to this object, so it must outlive them, and
  // a flag such as hashFails may still be set before they run. Passwords are compared and hashed
  // as plain text, which means they must arrive here already decoded from base64.
  accounts::ProfileLookups lookups() {
    return {.isUsernameAvailable = [this](const std::string& u) { return !usernames.contains(u); },
            .isEmailAvailable = [this](const std::string& e) { return !emails.contains(e); },
            .isCurrentPassword = [](std::string_view p) { return p == "secret1"; },
            .hashPassword = [this](std::string_view p) -> std::optional<std::string> {
              ++hashCalls;
              if (hashFails) return std::nullopt;
              return "hash:" + std::string(p);
            }};
  }
};

// A body that fails to parse is reported and then treated as empty changes, so one bad case does
// not end a loop over many.
accounts::ProfileDecision decide(FakeAccounts& accounts, std::string_view changesJson) {
  auto parsed = accounts::ParseProfileChanges(boost::json::parse(changesJson).as_object());
  EXPECT_TRUE(parsed.has_value()) << changesJson;
  return accounts::DecideProfileUpdate(parsed.value_or(accounts::ProfileChanges{}), accounts.lookups());
}

TEST(UserProfileChanges, KnownKeysMustBeStringsOrNull) {
  // One known key of the wrong type rejects the whole body: the list in "oldPassword" fails it
  // although "newPassword" is a string.
  for (const char* json :
       {R"({"username":5})", R"({"email":true})", R"({"oldPassword":[],"newPassword":"x"})", R"({"newPassword":{}})"})
    EXPECT_FALSE(accounts::ParseProfileChanges(boost::json::parse(json).as_object())) << json;
  auto parsed =
      accounts::ParseProfileChanges(boost::json::parse(R"({"username":null,"other":1,"oldPassword":"a"})").as_object());
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->username);
  EXPECT_FALSE(parsed->hasPasswordPair());  // "oldPassword" alone is no password change
  // Null reads as absent and a lone "oldPassword" is no change, so hasAnyKey is all that sets this
  // body apart from an empty one. In Outcomes, bodies with only such keys end in WriteOnly and
  // "{}" in Nothing.
  EXPECT_FALSE(parsed->hasKnownKey());
  EXPECT_TRUE(parsed->hasAnyKey);
}

TEST(UserProfileChanges, Outcomes) {
  logtest::ConsoleCapture quiet;
  struct Case {
    std::string changes;
    ProfileOutcome outcome;
    // Compared for Refused alone: 0 for the username, 1 for the email, 2 for the passwords.
    uint8_t result;
    std::string changesBody;  // command 18's "Changes" when announced
  };
  // Has no braces, so that a case can put further keys beside the two passwords.
  const std::string pair = R"("oldPassword":")" + std::string(secret1) + R"(","newPassword":")" + newpass + R"(")";
  // A username of 1 or 21 letters is dropped without a refusal, and the rest of the request still
  // counts. An empty email is a real change. With a valid password pair the outcome is SignOut
  // even when a new name comes along.
  const std::vector<Case> cases = {
      {R"({"username":"alice"})", ProfileOutcome::Refused, 0, ""},  // one's own name counts as taken
      {R"({"username":"carol","email":"bob@x"})", ProfileOutcome::Refused, 1, ""},
      {R"({"username":"bob","email":"bob@x"})", ProfileOutcome::Refused, 0, ""},  // the first refusal wins
      {R"({"username":"carol"})", ProfileOutcome::Announce, 0, R"({"Username":"carol"})"},
      {R"({"username":"c","email":"c@x"})", ProfileOutcome::Announce, 0, R"({"Email":"c@x"})"},
      {R"({"username":"abcdefghijklmnopqrstu","email":"c@x"})", ProfileOutcome::Announce, 0, R"({"Email":"c@x"})"},
      {R"({"username":"c"})", ProfileOutcome::Announce, 0, "{}"},  // too short: announced with no changes
      {R"({"email":"","username":"dave"})", ProfileOutcome::Announce, 0, R"({"Email":"","Username":"dave"})"},
      {R"({"unknown":1})", ProfileOutcome::WriteOnly, 0, ""},
      {"{}", ProfileOutcome::Nothing, 0, ""},
      {"{" + pair + "}", ProfileOutcome::SignOut, 0, ""},
      {R"({"username":"carol",)" + pair + "}", ProfileOutcome::SignOut, 0, ""},
      {R"({"oldPassword":"d3Jvbmcx","newPassword":"bmV3cGFzcw=="})", ProfileOutcome::Refused, 2, ""},  // "wrong1"
      {R"({"oldPassword":"!!","newPassword":"bmV3cGFzcw=="})", ProfileOutcome::Refused, 2, ""},
      {R"({"oldPassword":"c2VjcmV0MQ==","newPassword":"%%"})", ProfileOutcome::Refused, 2, ""},
      {R"({"oldPassword":"c2hvcnQ=","newPassword":"bmV3cGFzcw=="})", ProfileOutcome::Refused, 2, ""},  // 5 bytes
      {R"({"oldPassword":"c2VjcmV0MQ==","newPassword":"eA=="})", ProfileOutcome::SignOut, 0, ""},      // 1 byte is fine
      {R"({"oldPassword":"c2VjcmV0MQ=="})", ProfileOutcome::WriteOnly, 0, ""},
  };
  for (const Case& c : cases) {
    FakeAccounts accounts;
    auto decision = decide(accounts, c.changes);
    EXPECT_EQ(decision.outcome, c.outcome) << c.changes;
    if (c.outcome == ProfileOutcome::Refused) {
      EXPECT_EQ(decision.result, c.result) << c.changes;
      // Holds even when one field was fine: "carol" is free, but is not kept when "bob@x" is
      // taken.
      EXPECT_FALSE(decision.username || decision.email || decision.passwordHash) << c.changes;
    }
    if (c.outcome == ProfileOutcome::Announce) {
      EXPECT_EQ(base::MarshalJson(accounts::ProfileChangesBody(decision)), c.changesBody) << c.changes;
    }
  }
}

TEST(UserProfileChanges, PasswordChangeTakesTheNewHash) {
  logtest::ConsoleCapture quiet;
  FakeAccounts accounts;
  auto decision = decide(accounts, R"({"oldPassword":"c2VjcmV0MQ==","newPassword":"bmV3cGFzcw==","email":"e@x"})");
  EXPECT_EQ(decision.outcome, ProfileOutcome::SignOut);
  EXPECT_EQ(decision.passwordHash, "hash:newpass");
  // The password pair does not push the email aside; both belong to the same decision.
  EXPECT_EQ(decision.email, "e@x");
}

TEST(UserProfileChanges, RefusalsLogWhy) {
  struct Case {
    std::string changes;
    std::string line;
  };
  // The three old passwords fail at different checks. "wrong1" has 6 bytes, so it passes decoding
  // and length and fails only the comparison.
  for (const Case& c :
       std::vector<Case>{{R"({"oldPassword":"d3Jvbmcx","newPassword":"eA=="})", "error Incorrect password"},
                         {R"({"oldPassword":"c2hvcnQ=","newPassword":"eA=="})", "error Password length not valid"},
                         {R"({"oldPassword":"!!","newPassword":"eA=="})",
                          "error Error decoding old or new password illegal base64 data none"}}) {
    logtest::ConsoleCapture console;
    FakeAccounts accounts;
    decide(accounts, c.changes);
    EXPECT_NE(console.text().find(c.line), std::string::npos) << console.text();
    EXPECT_EQ(accounts.hashCalls, 0) << c.changes;
  }
}

TEST(UserProfileChanges, FailedHashChangesNothing) {
  logtest::ConsoleCapture quiet;
  FakeAccounts accounts;
  accounts.hashFails = true;
  // Everything in the request is acceptable, yet without a hash the free name is not taken either,
  // so no half of the change is stored.
  auto decision = decide(accounts, R"({"username":"carol","oldPassword":"c2VjcmV0MQ==","newPassword":"eA=="})");
  EXPECT_EQ(decision.outcome, ProfileOutcome::Nothing);
}

}  // namespace
