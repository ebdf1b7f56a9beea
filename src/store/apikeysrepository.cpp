/*
 * Runs the statements on user_api_keys and turns their results into Outcome values, through
 * AllRows and FirstRow for reads and Written for writes. Values are bound to placeholders and not
 * written into the SQL text. FindByToken reads its row by column position, so its SELECT list and
 * its row function must change together.
 */
#include "store/apikeysrepository.hpp"

#include "store/records.hpp"
#include "store/rows.hpp"

namespace store {

Outcome<std::vector<records::UserApiKey>> ApiKeysRepository::KeysOfUser(const std::string& userId) {
  return AllRows(db_.Query("SELECT " + UserApiKeyColumns + " FROM user_api_keys WHERE user_id = ?", {userId}),
                 UserApiKeyFromRow);
}

Outcome<std::optional<KeyWithOwner>> ApiKeysRepository::FindByToken(const std::string& digest) {
  return FirstRow(db_.Query("SELECT k.id, k.user_id, k.token, k.usage_count, u.id, u.role_id, u.deactivated"
                            " FROM user_api_keys k LEFT JOIN users u ON u.id = k.user_id WHERE k.token = ? LIMIT 1",
                            {digest}),
                  [](const Row& row) {
                    // The positions follow the SELECT list, where user_id (1) comes before token
                    // (2). Name is not selected and stays empty.
                    KeyWithOwner found{.key = {.Id = row.Text(0),
                                               .Token = row.Text(2),
                                               .UserId = row.Text(1),
                                               .Name = {},
                                               .UsageCount = row.Uint(3)},
                                       .owner = std::nullopt};
                    // For a key without a user row the LEFT JOIN gives nulls in columns 4 to 6.
                    // Without this test Text would return an empty id and Bool false, so a missing
                    // owner would look like an active user.
                    if (!row.IsNull(4)) {
                      found.owner.emplace();
                      found.owner->Id = row.Text(4);
                      found.owner->RoleId = row.Text(5);
                      found.owner->Deactivated = row.Bool(6);
                    }
                    return found;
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
