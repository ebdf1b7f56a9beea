#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "records/user.hpp"
#include "store/database.hpp"
#include "store/outcome.hpp"

namespace store {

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

  // Admission of dashboard connections
  // The id of the user the session belongs to; none when there is no such session.
  virtual Outcome<std::optional<std::string>> SessionUserId(const std::string& sessionId);
  // The id itself when that user exists; none otherwise.
  virtual Outcome<std::optional<std::string>> ExistingUserId(const std::string& userId);

 protected:
  Database& db_;
};

}  // namespace store
