#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What a user's own profile change (command 6) may do, apart from the database and the network.
namespace accounts {

// Result codes of a refused profile change (command 18).
inline constexpr uint8_t ProfileResultUsernameTaken = 0;
inline constexpr uint8_t ProfileResultEmailTaken = 1;
inline constexpr uint8_t ProfileResultWrongPassword = 2;  // wrong, too short/long or not Base64

// The keys of a "changes" object that the server knows; a key holding null counts as absent.
struct ProfileChanges {
  std::optional<std::string> username;
  std::optional<std::string> email;
  std::optional<std::string> oldPassword;  // Base64, as sent
  std::optional<std::string> newPassword;  // Base64, as sent
  bool hasAnyKey = false;                  // known or not

  bool hasPasswordPair() const { return oldPassword && newPassword; }
  bool hasKnownKey() const { return username || email || hasPasswordPair(); }
};

// Empty when a known key holds something other than a string or null: the command is dropped.
std::optional<ProfileChanges> ParseProfileChanges(const boost::json::object& changes);

// The answers the decision needs from the database and bcrypt.
struct ProfileLookups {
  std::function<bool(const std::string& username)> isUsernameAvailable;  // the own row counts as taken
  std::function<bool(const std::string& email)> isEmailAvailable;
  std::function<bool(std::string_view password)> isCurrentPassword;
  std::function<std::optional<std::string>(std::string_view password)> hashPassword;  // empty on failure
};

enum class ProfileOutcome {
  Refused,    // command 18 with the Result to the sender's session; nothing written
  Nothing,    // nothing written, sent or logged
  WriteOnly,  // only unknown keys: the row's update time is written, nothing announced
  SignOut,    // written, then every connection and session of the user closed
  Announce,   // written, then command 18 with the changes to every connection
};

struct ProfileDecision {
  ProfileOutcome outcome = ProfileOutcome::Nothing;
  uint8_t result = 0;  // for Refused
  // The values taken, written to the user row.
  std::optional<std::string> username;
  std::optional<std::string> email;
  std::optional<std::string> passwordHash;
};

// Username first, then e-mail, then the password: the first refusal ends the decision.
ProfileDecision DecideProfileUpdate(const ProfileChanges& changes, const ProfileLookups& lookups);

// The "Changes" object of command 18: "Email" and "Username" as taken, in ascending key order.
boost::json::object ProfileChangesBody(const ProfileDecision& decision);

}  // namespace accounts
