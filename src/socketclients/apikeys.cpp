/*
 * Creates and deletes the API keys of users. Both operations follow the same order: change the
 * table, tell the user's dashboards, then write the activity log, and a failed statement ends the
 * operation before anything is announced.
 */
#include "socketclients/apikeys.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>
#include <optional>

#include "modules/database/records.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/logger/console.hpp"
#include "modules/utils/globals.hpp"
#include "modules/utils/utils.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "socketclients/delivery.hpp"

namespace socketclients {

void CreateNewUserApiKey(const std::string& userId, const std::string& name) {
  std::optional<std::string> token = utils::GenerateSession();
  // Without a token the request ends with no row and no message, whereas a missing id below is
  // handed to Fatal.
  if (!token) return;
  std::optional<std::string> id = crypto::NewUuid();
  if (!id) logger::Fatal("Failed to create a random UUID for a new API key");

  structs::UserApiKey key{.Id = *id, .Token = *token, .UserId = userId, .Name = name, .CreatedAt = utils::Now()};
  // Two copies are needed: the row gets only the digest, while key keeps the plain token for the
  // message to the user. Sending stored instead would leave the user with a digest.
  structs::UserApiKey stored = key;
  stored.Token = crypto::Sha256Hex(key.Token);
  if (database::Result inserted = database::InsertUserApiKey(stored); !inserted.ok()) {
    spdlog::error("Failed to create user api key, err: {}", inserted.error);
    return;
  }
  // Sent only after the insert succeeded, so nobody is handed a token that has no row.
  SendMessageToUser(userId, "", {utils::SentCmdNewUserApiKeyCreated, boost::json::value_from(key)});
  logger::AddSystemLog(23, {{"userId", userId}});
}

void DeleteUserApiKey(const std::string& userId, const std::string& keyId) {
  // The owner condition keeps other users' keys out of reach.
  if (database::Result deleted =
          database::DB.Exec("DELETE FROM user_api_keys WHERE id = ? AND user_id = ?", {keyId, userId});
      !deleted.ok()) {
    spdlog::error("Failed to delete user api key, err: {}", deleted.error);
    return;
  }
  SendMessageToUser(userId, "", {utils::SentCmdDeletedUserApiKey, boost::json::value(keyId)});
  logger::AddSystemLog(24, {{"userId", userId}});
}

}  // namespace socketclients
