#include <spdlog/spdlog.h>

#include "records/api.hpp"
#include "routes/caller.hpp"
#include "routes/user/user.hpp"

namespace routes::user {

http::Response UserRoutes::SignOutSession(http::Request& request) const {
  auto parameter = request.params.find("idForDeletion");
  if (parameter == request.params.end()) {
    spdlog::error("Failed to parse params, err: {}", "missing path parameter idForDeletion");
    return http::Response::Status(400);
  }
  const records::UserSignOutSessionRequest params{parameter->second};
  const std::string& callerId = CallerOf<CallingUser>(request).userId;

  // Another user's handle or an unknown one signs nothing out, and the answer does not tell; a
  // failed look-up finds nothing either.
  auto found = users_.FindSessionOfUser(params.IdForDeletion, callerId);
  if (!found.ok() || !*found) return http::Response::Status(200);
  const records::UserSession& session = **found;
  if (!users_.DeleteSession(session.Id).LogFailure("Failed to delete user session")) return http::Response::Status(500);
  delivery_.CloseAllUserSessionConnections(session.Id);
  presence_.UpdateUserSessionsForUser(session.UserId, session.Id);
  log_.Add(logs::SystemEntry::SessionSignedOut, {{"userId", callerId}});
  return http::Response::Status(200);
}

}  // namespace routes::user
