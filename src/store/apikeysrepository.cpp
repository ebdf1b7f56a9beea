#include "store/apikeysrepository.hpp"

#include "store/records.hpp"
#include "store/rows.hpp"

namespace store {

Outcome<std::vector<records::UserApiKey>> ApiKeysRepository::KeysOfUser(const std::string& userId) {
  return AllRows(db_.Query("SELECT " + UserApiKeyColumns + " FROM user_api_keys WHERE user_id = ?", {userId}),
                 UserApiKeyFromRow);
}

Outcome<std::optional<records::UserApiKey>> ApiKeysRepository::FindByToken(const std::string& digest) {
  return FirstRow(
      db_.Query("SELECT id, user_id, token, usage_count FROM user_api_keys WHERE token = ? LIMIT 1", {digest}),
      [](const Row& row) {
        return records::UserApiKey{
            .Id = row.Text(0), .Token = row.Text(2), .UserId = row.Text(1), .Name = {}, .UsageCount = row.Uint(3)};
      });
}

Outcome<> ApiKeysRepository::InsertKey(const records::UserApiKey& key) {
  return Written(store::InsertUserApiKey(db_, key));
}

Outcome<> ApiKeysRepository::CountUse(const std::string& keyId, base::Time usedAt) {
  return Written(
      db_.Exec("UPDATE user_api_keys SET usage_count = usage_count + 1, last_used = ? WHERE id = ?", {usedAt, keyId}));
}

Outcome<> ApiKeysRepository::DeleteKeyOfUser(const std::string& keyId, const std::string& userId) {
  return Written(db_.Exec("DELETE FROM user_api_keys WHERE id = ? AND user_id = ?", {keyId, userId}));
}

}  // namespace store
