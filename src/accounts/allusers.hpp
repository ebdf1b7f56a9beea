#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "accounts/permissions.hpp"
#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "store/scannersrepository.hpp"
#include "store/usersrepository.hpp"

// Administration of other users' accounts from the dashboard's user list: role changes,
// creation, deletion and deactivation. The acting user is always the sender's connection.
namespace accounts {

// Result codes of a refused creation (command 26 to the sender's session).
inline constexpr uint8_t NewUserResultUsernameTaken = 0;
inline constexpr uint8_t NewUserResultEmailTaken = 1;

// The fields of a creation request, as received ("Password" still Base64).
struct NewUserRequest {
  std::string Username;
  std::string Email;
  std::string Password;
  std::string RoleId;
};

enum class NewUserBodyFault {
  MissingField,  // a field is absent or null
  WrongType,     // a field holds another JSON type than a string
};

// The four fields, or why the body cannot be used; a missing field outweighs a mistyped one.
std::variant<NewUserRequest, NewUserBodyFault> ReadNewUserRequest(const boost::json::object& body);

// 2 to 20 bytes, bounds included.
bool IsUsernameLengthValid(std::string_view username);

// The body of a creation request for the console, without its password.
boost::json::object NewUserBodyForLog(const boost::json::object& body);

// Command 26 announcing a new user: never connected yet and not deactivated.
boost::json::object NewUserCreatedBody(const std::string& id, const NewUserRequest& request);

// Avatars are files of avatarFolder (with its trailing "/") named by the users' rows.
class UserAdministration {
 public:
  UserAdministration(store::UsersRepository& users, store::ScannersRepository& scanners, const Permissions& permissions,
                     const realtime::Delivery& delivery, const logs::ActivityLog& log, const base::Clock& clock,
                     std::string avatarFolder)
      : users_(users),
        scanners_(scanners),
        permissions_(permissions),
        delivery_(delivery),
        log_(log),
        clock_(clock),
        avatarFolder_(std::move(avatarFolder)) {}

  // Command 11: gives the target the role; the target learns its new permissions, everyone else
  // only the new role id.
  void ChangeRole(const std::string& actingUserId, const std::string& targetUserId, const std::string& roleId) const;
  // Command 12: refusals with a Result code go to the sender's session only; other refusals are
  // console lines.
  void Create(const std::string& actingUserId, const std::string& actingSessionId,
              const boost::json::object& body) const;
  // Command 13: removes the account, its avatar and sessions, frees its scanner and closes its
  // connections. The user's API keys and group tasks stay.
  void Delete(const std::string& actingUserId, const std::string& targetUserId) const;
  // Command 14: deactivating closes the target's connections and ends its sessions.
  void SetDeactivation(const std::string& actingUserId, const std::string& targetUserId, bool deactivate) const;

 private:
  std::optional<bool> isAvailable(const store::Outcome<bool>& taken) const;
  void sendRefusal(const std::string& sessionId, uint8_t result) const;
  void removeAvatarFile(const std::string& avatar) const;
  std::string releaseScannerOf(const std::string& userId) const;

  store::UsersRepository& users_;
  store::ScannersRepository& scanners_;
  const Permissions& permissions_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& log_;
  const base::Clock& clock_;
  const std::string avatarFolder_;
};

}  // namespace accounts
