/*
 * Ends one of the caller's own sessions, named in the path by its deletion handle instead of its
 * stored id. The handle is resolved to a session row, the row is deleted, and then the session's
 * connections are closed and the user's session update is sent out. userSessionValidation must run
 * first, since it supplies the caller's id.
 */
#include <spdlog/spdlog.h>

#include "modules/database/records.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/structs/api.hpp"
#include "routers/router/api/v1/user/user.hpp"
#include "routers/router/auth.hpp"
#include "socketclients/delivery.hpp"
#include "socketclients/presence.hpp"

namespace user {

namespace {

// Matching on user_id as well as the handle keeps a caller from reaching another user's session.
std::optional<structs::UserSession> ownSession(const std::string& idForDeletion, const std::string& userId) {
  database::Result found =
      database::DB.Query("SELECT " + database::UserSessionColumns +
                             " FROM user_sessions WHERE id_for_deletion = ? AND user_id = ? LIMIT 1",
                         {idForDeletion, userId});
  if (!found.ok() || found.rows.empty()) return std::nullopt;
  return database::UserSessionFromRow(found.rows.front());
}

}  // namespace

http::Response SignOutSession(http::Request& request) {
  auto parameter = request.params.find("idForDeletion");
  if (parameter == request.params.end()) {
    spdlog::error("Failed to parse params, err: {}", "missing path parameter idForDeletion");
    return http::Response::Status(400);
  }
  const structs::UserSignOutSessionRequest params{parameter->second};
  const std::string& callerId = request.locals.at(routers::LocalUserId);

  // Another user's handle or an unknown one signs nothing out, and the answer does not tell.
  std::optional<structs::UserSession> session = ownSession(params.IdForDeletion, callerId);
  if (!session) return http::Response::Status(200);
  if (database::Result deleted = database::DB.Exec("DELETE FROM user_sessions WHERE id = ?", {session->Id});
      !deleted.ok()) {
    spdlog::error("Failed to delete user session, err: {}", deleted.error);
    return http::Response::Status(500);
  }
  // Connections are closed only once the row is gone, so a failed delete leaves both the session
  // and its connections as they were.
  socketclients::CloseAllUserSessionConnections(session->Id);
  socketclients::UpdateUserSessionsForUser(session->UserId, session->Id);
  logger::AddSystemLog(22, {{"userId", callerId}});
  return http::Response::Status(200);
}

}  // namespace user
