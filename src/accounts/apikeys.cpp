#include "accounts/apikeys.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>
#include <optional>

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "logs/activitylog.hpp"
#include "logs/console.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "realtime/delivery.hpp"
#include "store/records.hpp"

namespace accounts {

void CreateNewUserApiKey(const std::string& userId, const std::string& name) {
  std::optional<std::string> token = base::GenerateSession();
  if (!token) return;
  std::optional<std::string> id = crypto::NewUuid();
  if (!id) logs::Fatal("Failed to create a random UUID for a new API key");

  records::UserApiKey key{.Id = *id, .Token = *token, .UserId = userId, .Name = name, .CreatedAt = base::Now()};
  records::UserApiKey stored = key;
  stored.Token = crypto::Sha256Hex(key.Token);
  if (store::Result inserted = store::InsertUserApiKey(store::DB, stored); !inserted.ok()) {
    spdlog::error("Failed to create user api key, err: {}", inserted.error);
    return;
  }
  realtime::SendMessageToUser(userId, "", {base::SentCmd::NewUserApiKeyCreated, boost::json::value_from(key)});
  logs::AddSystemLog(23, {{"userId", userId}});
}

void DeleteUserApiKey(const std::string& userId, const std::string& keyId) {
  // The owner condition keeps other users' keys out of reach.
  if (store::Result deleted = store::DB.Exec("DELETE FROM user_api_keys WHERE id = ? AND user_id = ?", {keyId, userId});
      !deleted.ok()) {
    spdlog::error("Failed to delete user api key, err: {}", deleted.error);
    return;
  }
  realtime::SendMessageToUser(userId, "", {base::SentCmd::DeletedUserApiKey, boost::json::value(keyId)});
  logs::AddSystemLog(24, {{"userId", userId}});
}

}  // namespace accounts
