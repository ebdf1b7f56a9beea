#include <spdlog/spdlog.h>

#include "modules/database/database.hpp"
#include "modules/logger/activitylog.hpp"
#include "routers/router/api/v1/user/user.hpp"
#include "routers/router/auth.hpp"
#include "socketclients/delivery.hpp"

namespace user {

http::Response UserLogout(http::Request& request) {
  const std::string& sessionId = request.locals.at(routers::LocalSessionId);
  const std::string& userId = request.locals.at(routers::LocalUserId);
  // A session that is still stored is still valid: the client must not be told it ended.
  if (database::Result deleted = database::DB.Exec("DELETE FROM user_sessions WHERE id = ?", {sessionId});
      !deleted.ok()) {
    spdlog::error("Failed to delete user session, err: {}", deleted.error);
    return http::Response::Status(500);
  }
  socketclients::CloseAllUserSessionConnections(sessionId);
  logger::AddSystemLog(20, {{"userId", userId}});
  return http::Response::Status(201);
}

}  // namespace user
