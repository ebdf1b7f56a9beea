/*
 * Runs the SQL for the users and user_sessions tables through the Database reference given at
 * construction. Reads send their result through a row helper with the matching converter and
 * writes go through Written, so callers receive an Outcome in either case. In the statements built
 * here, values are bound to ? placeholders, and what is joined into the text is column names and
 * fixed SQL. No transaction spans two calls: a check followed by a write can be overtaken by
 * another writer in between.
 */
#include "store/usersrepository.hpp"

#include "store/records.hpp"
#include "store/rows.hpp"

namespace store {

// The optional inside the Outcome keeps a missing user apart from a failed query. UserColumns and
// UserFromRow describe the same row, so a change to one needs the other.
Outcome<std::optional<records::User>> UsersRepository::FindUser(const std::string& userId) {
  return FirstRow(db_.Query("SELECT " + UserColumns + " FROM users WHERE id = ? LIMIT 1", {userId}), UserFromRow);
}

Outcome<int64_t> UsersRepository::CountUsers() {
  Result result = db_.Query("SELECT COUNT(*) FROM users");
  if (!result.ok()) return Outcome<int64_t>::Failure(result.error);
  // COUNT(*) without GROUP BY yields one row even for an empty table, so zero users normally
  // arrives as a 0 in that row. The test for no rows keeps the index valid.
  return result.rows.empty() ? 0 : result.rows[0].Int(0);
}

// The store:: qualifier is needed: inside the class, plain InsertUser would find this method and
// hide the free function of the same name.
Outcome<> UsersRepository::InsertUser(const records::User& user) { return Written(store::InsertUser(db_, user)); }

Outcome<std::vector<std::string>> UsersRepository::UserIdsWithRole(const std::string& roleId) {
  return FirstColumn(db_.Query("SELECT id FROM users WHERE role_id = ?", {roleId}));
}

Outcome<> UsersRepository::SetLastOnline(const std::string& userId, base::Time now) {
  // The same time is bound twice, so being seen online also moves updated_at. Parameters follow
  // the order of the placeholders, with the id last.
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
  // The new expiry is written without comparing it to the stored one, so an earlier time shortens
  // the session.
  return Written(db_.Exec("UPDATE user_sessions SET last_used = ?, expires_at = ? WHERE id = ?",
                          {lastUsed, expiresAt, sessionId}));
}

Outcome<> UsersRepository::DeleteSession(const std::string& sessionId) {
  return Written(db_.Exec("DELETE FROM user_sessions WHERE id = ?", {sessionId}));
}

Outcome<> UsersRepository::DeleteSessionsOfUser(const std::string& userId) {
  return Written(db_.Exec("DELETE FROM user_sessions WHERE user_id = ?", {userId}));
}

Outcome<std::optional<records::UserSession>> UsersRepository::FindSessionOfExistingUser(const std::string& sessionId) {
  // A session whose user row is gone gives no row, just like an unknown session id. Asking in one
  // statement leaves no gap in which the user could be deleted between two reads.
  return FirstRow(db_.Query("SELECT " + UserSessionColumns +
                                " FROM user_sessions WHERE id = ? AND EXISTS "
                                "(SELECT 1 FROM users WHERE users.id = user_sessions.user_id)",
                            {sessionId}),
                  UserSessionFromRow);
}

namespace {

Outcome<bool> isValueTaken(Database& db, std::string_view sql, const std::string& value) {
  Result found = db.Query(sql, {value});
  // A failed query is passed on as a failure, never as false, so that a database error cannot be
  // read as "the value is free".
  if (!found.ok()) return Outcome<bool>::Failure(found.error);
  return !found.rows.empty();
}

}  // namespace

Outcome<std::vector<records::User>> UsersRepository::AllUsers() {
  return AllRows(db_.Query("SELECT " + UserColumns + " FROM users"), UserFromRow);
}

Outcome<std::optional<records::User>> UsersRepository::FindUserByUsername(const std::string& username) {
  return FirstRow(db_.Query("SELECT " + UserColumns + " FROM users WHERE username = ? LIMIT 1", {username}),
                  UserFromRow);
}

// The query does not exclude anyone: a user's own current name counts as taken too, which matters
// when a profile is saved with the name unchanged.
Outcome<bool> UsersRepository::IsUsernameTaken(const std::string& username) {
  return isValueTaken(db_, "SELECT id FROM users WHERE username = ? LIMIT 1", username);
}

Outcome<bool> UsersRepository::IsEmailTaken(const std::string& email) {
  return isValueTaken(db_, "SELECT id FROM users WHERE email = ? LIMIT 1", email);
}

Outcome<> UsersRepository::SetRole(const std::string& userId, const std::string& roleId, base::Time now) {
  return Written(db_.Exec("UPDATE users SET role_id = ?, updated_at = ? WHERE id = ?", {roleId, now, userId}));
}

Outcome<> UsersRepository::SetDeactivated(const std::string& userId, bool deactivated, base::Time now) {
  // The statement touches the users row alone; sessions are ended by a separate call such as
  // DeleteSessionsOfUser.
  return Written(db_.Exec("UPDATE users SET deactivated = ?, updated_at = ? WHERE id = ?", {deactivated, now, userId}));
}

Outcome<> UsersRepository::SetAvatar(const std::string& userId, const std::string& avatar, base::Time now) {
  return Written(db_.Exec("UPDATE users SET avatar = ?, updated_at = ? WHERE id = ?", {avatar, now, userId}));
}

Outcome<> UsersRepository::UpdateProfile(const std::string& userId, const ProfileColumns& columns, base::Time now) {
  std::string sql = "UPDATE users SET ";
  std::vector<Param> params;
  // Adds one assignment and its parameter together, which keeps placeholders and values in step.
  // An absent value adds neither, while a present but empty string is written as such. The column
  // name goes into the SQL as it is, so it must stay a literal from this method.
  auto set = [&](std::string_view column, const std::optional<std::string>& value) {
    if (!value) return;
    sql.append(column).append(" = ?, ");
    params.emplace_back(*value);
  };
  set("username", columns.username);
  set("email", columns.email);
  set("password", columns.passwordHash);
  // Each assignment above ends in a comma, and updated_at always follows, so the list is valid
  // even with no values given. With just the email set, the text is "UPDATE users SET email = ?,
  // updated_at = ? WHERE id = ?" and the parameters are the email, now and userId.
  sql += "updated_at = ? WHERE id = ?";
  params.emplace_back(now);
  params.emplace_back(userId);
  return Written(db_.Exec(sql, params));
}

Outcome<> UsersRepository::DeleteUser(const std::string& userId) {
  return Written(db_.Exec("DELETE FROM users WHERE id = ?", {userId}));
}

Outcome<> UsersRepository::InsertSession(const records::UserSession& session) {
  return Written(store::InsertUserSession(db_, session));
}

Outcome<std::optional<records::UserSession>> UsersRepository::FindSessionOfUser(const std::string& idForDeletion,
                                                                                const std::string& userId) {
  // Both conditions sit in the query, so the caller gets the same empty result for another user's
  // handle as for one that does not exist.
  return FirstRow(db_.Query("SELECT " + UserSessionColumns +
                                " FROM user_sessions WHERE id_for_deletion = ? AND user_id = ? LIMIT 1",
                            {idForDeletion, userId}),
                  UserSessionFromRow);
}

}  // namespace store
