#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "records/user.hpp"
#include "store/database.hpp"
#include "store/outcome.hpp"

namespace store {

// The columns of an own-profile change; an absent value is left as it is.
struct ProfileColumns {
  std::optional<std::string> username;
  std::optional<std::string> email;
  std::optional<std::string> passwordHash;
};

// Every statement on the users and user_sessions tables. Session ids are in their stored form
// (the digest of the token). Methods are virtual so that unit tests can stand in for MariaDB.
class UsersRepository {
 public:
  explicit UsersRepository(Database& db) : db_(db) {}
  virtual ~UsersRepository() = default;

  // Users
  virtual Outcome<std::optional<records::User>> FindUser(const std::string& userId);
  virtual Outcome<int64_t> CountUsers();
  virtual Outcome<> InsertUser(const records::User& user);
  // The ids of the users that hold the role, in row order.
  virtual Outcome<std::vector<std::string>> UserIdsWithRole(const std::string& roleId);
  virtual Outcome<> SetLastOnline(const std::string& userId, base::Time now);

  // Sessions
  virtual Outcome<std::optional<records::UserSession>> FindSession(const std::string& sessionId);
  virtual Outcome<std::vector<records::UserSession>> SessionsOfUser(const std::string& userId);
  virtual Outcome<> RenewSession(const std::string& sessionId, base::Time lastUsed, base::Time expiresAt);
  virtual Outcome<> DeleteSession(const std::string& sessionId);
  virtual Outcome<> DeleteSessionsOfUser(const std::string& userId);

  // Registration of dashboard connections: the session, when both it and its user exist; one
  // statement for both rows.
  virtual Outcome<std::optional<records::UserSession>> FindSessionOfExistingUser(const std::string& sessionId);

  // Accounts administration, profile and login
  virtual Outcome<std::vector<records::User>> AllUsers();
  virtual Outcome<std::optional<records::User>> FindUserByUsername(const std::string& username);
  // Whether a row holds the value; the column's collation decides (letter case ignored).
  virtual Outcome<bool> IsUsernameTaken(const std::string& username);
  virtual Outcome<bool> IsEmailTaken(const std::string& email);
  virtual Outcome<> SetRole(const std::string& userId, const std::string& roleId, base::Time now);
  virtual Outcome<> SetDeactivated(const std::string& userId, bool deactivated, base::Time now);
  virtual Outcome<> SetAvatar(const std::string& userId, const std::string& avatar, base::Time now);
  // Writes the values given and the update time.
  virtual Outcome<> UpdateProfile(const std::string& userId, const ProfileColumns& columns, base::Time now);
  virtual Outcome<> DeleteUser(const std::string& userId);
  virtual Outcome<> InsertSession(const records::UserSession& session);
  // The user's session with this deletion handle; none for another user's handle.
  virtual Outcome<std::optional<records::UserSession>> FindSessionOfUser(const std::string& idForDeletion,
                                                                         const std::string& userId);

 protected:
  Database& db_;
};

}  // namespace store
