#include <spdlog/spdlog.h>

#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "realtime/presence.hpp"
#include "records/api.hpp"
#include "routes/auth.hpp"
#include "routes/user/user.hpp"
#include "store/records.hpp"

namespace routes::user {

namespace {

std::optional<records::UserSession> ownSession(const std::string& idForDeletion, const std::string& userId) {
  store::Result found = store::DB.Query(
      "SELECT " + store::UserSessionColumns + " FROM user_sessions WHERE id_for_deletion = ? AND user_id = ? LIMIT 1",
      {idForDeletion, userId});
  if (!found.ok() || found.rows.empty()) return std::nullopt;
  return store::UserSessionFromRow(found.rows.front());
}

}  // namespace

http::Response SignOutSession(http::Request& request) {
  auto parameter = request.params.find("idForDeletion");
  if (parameter == request.params.end()) {
    spdlog::error("Failed to parse params, err: {}", "missing path parameter idForDeletion");
    return http::Response::Status(400);
  }
  const records::UserSignOutSessionRequest params{parameter->second};
  const std::string& callerId = request.locals.at(routes::LocalUserId);

  // Another user's handle or an unknown one signs nothing out, and the answer does not tell.
  std::optional<records::UserSession> session = ownSession(params.IdForDeletion, callerId);
  if (!session) return http::Response::Status(200);
  if (store::Result deleted = store::DB.Exec("DELETE FROM user_sessions WHERE id = ?", {session->Id}); !deleted.ok()) {
    spdlog::error("Failed to delete user session, err: {}", deleted.error);
    return http::Response::Status(500);
  }
  realtime::CloseAllUserSessionConnections(session->Id);
  realtime::UpdateUserSessionsForUser(session->UserId, session->Id);
  logs::AddSystemLog(22, {{"userId", callerId}});
  return http::Response::Status(200);
}

}  // namespace routes::user
