#include "store/usersrepository.hpp"

#include "store/records.hpp"
#include "store/rows.hpp"

namespace store {

Outcome<std::optional<records::User>> UsersRepository::FindUser(const std::string& userId) {
  return FirstRow(db_.Query("SELECT " + UserColumns + " FROM users WHERE id = ? LIMIT 1", {userId}), UserFromRow);
}

Outcome<int64_t> UsersRepository::CountUsers() {
  Result result = db_.Query("SELECT COUNT(*) FROM users");
  if (!result.ok()) return Outcome<int64_t>::Failure(result.error);
  return result.rows.empty() ? 0 : result.rows[0].Int(0);
}

Outcome<> UsersRepository::InsertUser(const records::User& user) { return Written(store::InsertUser(db_, user)); }

Outcome<std::vector<std::string>> UsersRepository::UserIdsWithRole(const std::string& roleId) {
  return FirstColumn(db_.Query("SELECT id FROM users WHERE role_id = ?", {roleId}));
}

Outcome<> UsersRepository::SetLastOnline(const std::string& userId, base::Time now) {
  return Written(db_.Exec("UPDATE users SET last_online = ?, updated_at = ? WHERE id = ?", {now, now, userId}));
}

Outcome<std::optional<records::UserSession>> UsersRepository::FindSession(const std::string& sessionId) {
  return FirstRow(db_.Query("SELECT " + UserSessionColumns + " FROM user_sessions WHERE id = ?", {sessionId}),
                  UserSessionFromRow);
}

Outcome<std::vector<records::UserSession>> UsersRepository::SessionsOfUser(const std::string& userId) {
  return AllRows(db_.Query("SELECT " + UserSessionColumns + " FROM user_sessions WHERE user_id = ?", {userId}),
                 UserSessionFromRow);
}

Outcome<> UsersRepository::RenewSession(const std::string& sessionId, base::Time lastUsed, base::Time expiresAt) {
  return Written(db_.Exec("UPDATE user_sessions SET last_used = ?, expires_at = ? WHERE id = ?",
                          {lastUsed, expiresAt, sessionId}));
}

Outcome<> UsersRepository::DeleteSession(const std::string& sessionId) {
  return Written(db_.Exec("DELETE FROM user_sessions WHERE id = ?", {sessionId}));
}

Outcome<> UsersRepository::DeleteSessionsOfUser(const std::string& userId) {
  return Written(db_.Exec("DELETE FROM user_sessions WHERE user_id = ?", {userId}));
}

Outcome<std::optional<std::string>> UsersRepository::SessionUserId(const std::string& sessionId) {
  return FirstRow(db_.Query("SELECT user_id FROM user_sessions WHERE id = ?", {sessionId}),
                  [](const Row& row) { return row.Text(0); });
}

Outcome<std::optional<std::string>> UsersRepository::ExistingUserId(const std::string& userId) {
  return FirstRow(db_.Query("SELECT id FROM users WHERE id = ?", {userId}), [](const Row& row) { return row.Text(0); });
}

}  // namespace store
