#include "routes/caller.hpp"
#include "routes/user/user.hpp"

namespace routes::user {

http::Response UserRoutes::Logout(http::Request& request) const {
  const CallingUser& caller = CallerOf<CallingUser>(request);
  // A session that is still stored is still valid: the client must not be told it ended.
  if (!users_.DeleteSession(caller.sessionId).LogFailure("Failed to delete user session"))
    return http::Response::Status(500);
  delivery_.CloseAllUserSessionConnections(caller.sessionId);
  log_.Add(logs::SystemEntry::LoggedOut, {{"userId", caller.userId}});
  return http::Response::Status(201);
}

}  // namespace routes::user
