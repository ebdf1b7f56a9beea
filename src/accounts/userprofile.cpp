/*
 * Carries out a user's change of their own username, e-mail address and password. Update parses
 * the request, lets DecideProfileUpdate judge it through four callbacks into the database and
 * bcrypt, and then acts on the outcome. The decision itself changes nothing: writing, sending,
 * closing connections and logging all happen in the switch. Where a row is written, that comes
 * before any message or closing of connections.
 */
#include "accounts/userprofile.hpp"

#include <spdlog/spdlog.h>

#include "accounts/userprofilechanges.hpp"
#include "base/globals.hpp"
#include "base/utils.hpp"
#include "platform/crypto/hashing.hpp"

namespace accounts {

namespace {

// The exponent of bcrypt's work: one step more doubles the time for each hash. A bcrypt hash
// carries its own cost, so a change here leaves the stored hashes verifiable.
constexpr int bcryptCost = 10;

// An empty result makes the decision come out as Nothing, so a username or e-mail address sent
// along is not written either.
std::optional<std::string> hashPassword(std::string_view password) {
  auto hash = crypto::BcryptHash(password, bcryptCost);
  if (!hash) spdlog::error("Failed to generate hash password {}", "bcrypt failed");
  return hash;
}

}  // namespace

// Available when no row holds the value, the user's own row included; a failed look-up finds no row.
bool Profile::isAvailable(const store::Outcome<bool>& taken) const {
  if (!taken.LogFailure("Failed to look up user")) return true;
  return !*taken;
}

// A failed look-up or a missing row counts as a wrong password, so the change is refused rather
// than let through.
bool Profile::isCurrentPassword(const std::string& userId, std::string_view password) const {
  auto user = users_.FindUser(userId);
  if (!user.LogFailure("Failed to get user password") || !*user) return false;
  return crypto::BcryptVerify(password, (*user)->Password);
}

// The values taken and the update time, for the connection's own row.
void Profile::writeUser(const std::string& userId, const ProfileDecision& decision) const {
  // Values that were not taken are passed as empty optionals; with WriteOnly all three are empty
  // and only the time is new.
  users_.UpdateProfile(userId, {decision.username, decision.email, decision.passwordHash}, clock_.Now()).Tolerate();
}

void Profile::Update(const std::string& userId, const std::string& sessionId,
                     const boost::json::object& changes) const {
  auto parsed = ParseProfileChanges(changes);
  if (!parsed) {
    spdlog::error("Dropped profile update: a change is not a string");
    return;
  }
  // The callbacks run during this call only, which is why they may hold userId by reference. They
  // are asked as needed: a taken username ends the decision before the e-mail address is looked
  // up, and bcrypt runs only when both passwords were sent.
  ProfileDecision decision = DecideProfileUpdate(
      *parsed,
      {.isUsernameAvailable =
           [this](const std::string& username) { return isAvailable(users_.IsUsernameTaken(username)); },
       .isEmailAvailable = [this](const std::string& email) { return isAvailable(users_.IsEmailTaken(email)); },
       .isCurrentPassword = [this, &userId](std::string_view password) { return isCurrentPassword(userId, password); },
       .hashPassword = hashPassword});

  switch (decision.outcome) {
    case ProfileOutcome::Nothing:
      return;
    case ProfileOutcome::Refused:
      // Only the sender learns of a refusal; a taken username, for instance, is answered with
      // Result 0.
      delivery_.SendMessageOnlyToSessionId(
          sessionId, {.Cmd = base::SentCmd::UserProfileUpdated,
                      .Body = {{"UserId", userId}, {"Result", static_cast<int>(decision.result)}}});
      return;
    case ProfileOutcome::WriteOnly:
      writeUser(userId, decision);
      return;
    case ProfileOutcome::SignOut:
      // Written before the connections close, so that a dashboard logging in again at once meets
      // the new hash. A username or e-mail address sent along is written too, but not announced.
      writeUser(userId, decision);
      // The sending dashboard is closed too: every session must log in with the new password.
      delivery_.CloseAndDeleteAllUserConnections(userId);
      log_.Add(logs::SystemEntry::OwnPasswordChanged, {{"userId", userId}});
      return;
    case ProfileOutcome::Announce: {
      writeUser(userId, decision);
      // Built once, so the dashboards and the log entry show the same values.
      boost::json::object changesBody = ProfileChangesBody(decision);
      realtime::SendSocketMessage message{.Cmd = base::SentCmd::UserProfileUpdated,
                                          .Body = {{"UserId", userId}, {"Changes", changesBody}}};
      // The sender's session is served here and left out of the broadcast, so it does not get the
      // change twice.
      delivery_.SendMessageOnlyToSessionId(sessionId, message);
      delivery_.BroadcastMessageExceptUserSessionId(sessionId, message);
      log_.Add(logs::SystemEntry::OwnProfileChanged, {{"userId", userId}, {"changes", base::MarshalJson(changesBody)}});
      return;
    }
  }
}

}  // namespace accounts
