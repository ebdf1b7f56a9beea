#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "records/user.hpp"
#include "store/database.hpp"
#include "store/outcome.hpp"

namespace store {

// A key as the authentication of a request reads it, with its owner's row from the same statement,
// so that the route's permission check needs no read of the user of its own.
struct KeyWithOwner {
  records::UserApiKey key;             // only Id, UserId, Token and UsageCount read
  std::optional<records::User> owner;  // only Id, RoleId and Deactivated read; none when the owner is gone
};

// Every statement on the user_api_keys table. A key's token is stored as its digest. Methods are
// virtual so that unit tests can stand in for MariaDB.
class ApiKeysRepository {
 public:
  explicit ApiKeysRepository(Database& db) : db_(db) {}
  virtual ~ApiKeysRepository() = default;

  virtual Outcome<std::vector<records::UserApiKey>> KeysOfUser(const std::string& userId);
  // The key holding the digest, with its owner.
  virtual Outcome<std::optional<KeyWithOwner>> FindByToken(const std::string& digest);
  virtual Outcome<> InsertKey(const records::UserApiKey& key);
  // The database adds the one, so simultaneous uses are all counted.
  virtual Outcome<> CountUse(const std::string& keyId, base::Time usedAt);
  // Only the owner's key: other users' keys stay out of reach.
  virtual Outcome<> DeleteKeyOfUser(const std::string& keyId, const std::string& userId);

 protected:
  Database& db_;
};

}  // namespace store
