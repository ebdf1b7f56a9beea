#include <spdlog/spdlog.h>

#include <chrono>

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "logs/logfields.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "records/api.hpp"
#include "routes/requestbody.hpp"
#include "routes/user/user.hpp"

namespace routes::user {

namespace {

// Each refusal of a login has its own status: a wrong name or password (or a malformed body) 400,
// a deactivated account 401, a locked-out username 429.
metrics::LoginOutcome outcomeOf(unsigned status) {
  switch (status) {
    case 200:
      return metrics::LoginOutcome::Success;
    case 400:
      return metrics::LoginOutcome::Refused;
    case 401:
      return metrics::LoginOutcome::Deactivated;
    case 429:
      return metrics::LoginOutcome::LockedOut;
    default:
      return metrics::LoginOutcome::Failed;
  }
}

}  // namespace

http::Response UserRoutes::Login(http::Request& request) const {
  http::Response response = attemptLogin(request);
  metrics_.CountLogin(outcomeOf(response.status));
  return response;
}

http::Response UserRoutes::attemptLogin(http::Request& request) const {
  records::UserLoginRequest body;
  if (auto refusal = routes::ParseBody(request, body)) return *refusal;
  if (auto refusal = routes::ValidateBody(body)) return *refusal;
  // Refused before the password is even decoded: the right one is refused too while locked out.
  if (auto lockedFor = loginFailures_.LockedFor(body.Username, request.remoteAddress)) {
    http::Response refusal = http::Response::Status(429);
    refusal.SetHeader("Retry-After", std::to_string(lockedFor->count()));
    return refusal;
  }

  std::optional<std::string> password = crypto::Base64Decode(body.Password);
  if (!password) {
    const std::string error = "illegal base64 data";
    spdlog::error("Failed to decode base64 password, err: {}", error);
    return http::Response::Json(400, base::MarshalJson(boost::json::value(error)));
  }
  if (!base::IsPasswordLengthValid(*password)) return http::Response::Status(400);

  // An unknown user and a wrong password get the same answer; a failed look-up finds nobody.
  auto found = users_.FindUserByUsername(body.Username);
  if (!found.ok() || !*found) {
    spdlog::error("User not found");
    // A look-up that failed is no guess of the caller's.
    if (found.ok()) loginFailures_.RecordFailure(body.Username, request.remoteAddress);
    return http::Response::Status(400);
  }
  const records::User& user = **found;
  logs::FieldScope userField{{"userId", user.Id}};
  if (!crypto::BcryptVerify(*password, user.Password)) {
    spdlog::error("Incorrect password");
    loginFailures_.RecordFailure(body.Username, request.remoteAddress);
    return http::Response::Status(400);
  }
  if (user.Deactivated) return http::Response::Status(401);

  std::optional<std::string> token = base::GenerateSession();
  std::optional<std::string> idForDeletion = crypto::NewUuid();
  if (!token || !idForDeletion) return http::Response::Status(500);
  // Only the digest of the token is stored; the client holds the token itself.
  records::UserSession session{crypto::Sha256Hex(*token),
                               *idForDeletion,
                               user.Id,
                               std::string(request.Header("User-Agent")),
                               base::ZeroTime,
                               clock_.Now() + std::chrono::seconds{base::SessionExpiresAtTime}};
  // A token without its session row would be refused at once: report the failure instead.
  if (!users_.InsertSession(session).LogFailure("Failed to create user session")) return http::Response::Status(500);
  log_.Add(logs::SystemEntry::LoggedIn, {{"userId", user.Id}});
  return http::Response::Json(200, base::MarshalJson(records::UserLoginResponse{*token}));
}

}  // namespace routes::user
