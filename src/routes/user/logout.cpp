#include <spdlog/spdlog.h>

#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "routes/auth.hpp"
#include "routes/user/user.hpp"
#include "store/database.hpp"

namespace routes::user {

http::Response UserLogout(http::Request& request) {
  const std::string& sessionId = request.locals.at(routes::LocalSessionId);
  const std::string& userId = request.locals.at(routes::LocalUserId);
  // A session that is still stored is still valid: the client must not be told it ended.
  if (store::Result deleted = store::DB.Exec("DELETE FROM user_sessions WHERE id = ?", {sessionId}); !deleted.ok()) {
    spdlog::error("Failed to delete user session, err: {}", deleted.error);
    return http::Response::Status(500);
  }
  realtime::CloseAllUserSessionConnections(sessionId);
  logs::AddSystemLog(20, {{"userId", userId}});
  return http::Response::Status(201);
}

}  // namespace routes::user
