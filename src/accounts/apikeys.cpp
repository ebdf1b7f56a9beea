/*
 * Creates and deletes a user's API keys, in each case changing the database first, then telling
 * the user's dashboards, then adding to the activity log. A failed write ends the method before
 * the other two steps, so no message or log entry reports a change that was not stored.
 */
#include "accounts/apikeys.hpp"

#include <boost/json.hpp>
#include <optional>

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "logs/console.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"

namespace accounts {

void ApiKeys::Create(const std::string& userId, const std::string& name) const {
  std::optional<std::string> token = base::GenerateSession();
  if (!token) return;
  std::optional<std::string> id = crypto::NewUuid();
  if (!id) logs::Fatal("Failed to create a random UUID for a new API key");

  records::UserApiKey key{.Id = *id, .Token = *token, .UserId = userId, .Name = name, .CreatedAt = clock_.Now()};
  // The copy gets the digest and is stored, while key keeps the plain token for the message below.
  // Mixing up the two would store the token itself and hand the user a useless digest.
  records::UserApiKey stored = key;
  stored.Token = crypto::Sha256Hex(key.Token);
  if (!keys_.InsertKey(stored).LogFailure("Failed to create user api key")) return;
  delivery_.SendMessageToUser(userId, "", {base::SentCmd::NewUserApiKeyCreated, boost::json::value_from(key)});
  log_.Add(logs::SystemEntry::ApiKeyCreated, {{"userId", userId}});
}

void ApiKeys::Delete(const std::string& userId, const std::string& keyId) const {
  if (!keys_.DeleteKeyOfUser(keyId, userId).LogFailure("Failed to delete user api key")) return;
  delivery_.SendMessageToUser(userId, "", {base::SentCmd::DeletedUserApiKey, boost::json::value(keyId)});
  log_.Add(logs::SystemEntry::ApiKeyDeleted, {{"userId", userId}});
}

}  // namespace accounts
