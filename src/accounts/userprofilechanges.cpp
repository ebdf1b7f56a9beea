#include "accounts/userprofilechanges.hpp"

#include <spdlog/spdlog.h>

#include "accounts/textlength.hpp"
#include "base/globals.hpp"
#include "base/utils.hpp"
#include "platform/crypto/hashing.hpp"

namespace accounts {

namespace {

// False when the key holds a value that is neither a string nor null.
bool readText(const boost::json::object& object, std::string_view key, std::optional<std::string>& out) {
  const boost::json::value* value = object.if_contains(key);
  if (!value || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = std::string(value->get_string());
  return true;
}

ProfileDecision refuse(uint8_t result) {
  ProfileDecision decision;
  decision.outcome = ProfileOutcome::Refused;
  decision.result = result;
  return decision;
}

const char* decodeError(const std::optional<std::string>& decoded) { return decoded ? "none" : "illegal base64 data"; }

}  // namespace

std::optional<ProfileChanges> ParseProfileChanges(const boost::json::object& changes) {
  ProfileChanges parsed;
  parsed.hasAnyKey = !changes.empty();
  if (!readText(changes, "username", parsed.username) || !readText(changes, "email", parsed.email) ||
      !readText(changes, "oldPassword", parsed.oldPassword) || !readText(changes, "newPassword", parsed.newPassword))
    return std::nullopt;
  return parsed;
}

ProfileDecision DecideProfileUpdate(const ProfileChanges& changes, const ProfileLookups& lookups) {
  ProfileDecision decision;
  // A username of the wrong length is passed over without an answer.
  if (changes.username && isValueLenValid(*changes.username, base::MinUsername, base::MaxUsername)) {
    if (!lookups.isUsernameAvailable(*changes.username)) return refuse(ProfileResultUsernameTaken);
    decision.username = changes.username;
  }
  if (changes.email) {
    if (!lookups.isEmailAvailable(*changes.email)) return refuse(ProfileResultEmailTaken);
    decision.email = changes.email;
  }
  if (changes.hasPasswordPair()) {
    auto oldPassword = crypto::Base64Decode(*changes.oldPassword);
    auto newPassword = crypto::Base64Decode(*changes.newPassword);
    if (!oldPassword || !newPassword) {
      spdlog::error("Error decoding old or new password {} {}", decodeError(oldPassword), decodeError(newPassword));
      return refuse(ProfileResultWrongPassword);
    }
    // No stored password can be this short or long, so it is refused like a wrong one instead of
    // signing the user out without changing anything.
    if (!base::IsPasswordLengthValid(*oldPassword)) return refuse(ProfileResultWrongPassword);
    if (!lookups.isCurrentPassword(*oldPassword)) {
      spdlog::error("Incorrect password");
      return refuse(ProfileResultWrongPassword);
    }
    decision.passwordHash = lookups.hashPassword(*newPassword);
    // Signing everyone out and logging a password change that did not happen would report a
    // failure as success; the request is given up as a whole instead.
    if (!decision.passwordHash) return {};
  }
  if (!changes.hasAnyKey) return {};
  if (!changes.hasKnownKey())
    decision.outcome = ProfileOutcome::WriteOnly;
  else if (changes.hasPasswordPair())
    decision.outcome = ProfileOutcome::SignOut;
  else
    decision.outcome = ProfileOutcome::Announce;
  return decision;
}

boost::json::object ProfileChangesBody(const ProfileDecision& decision) {
  boost::json::object body;
  if (decision.email) body["Email"] = *decision.email;
  if (decision.username) body["Username"] = *decision.username;
  return body;
}

}  // namespace accounts
