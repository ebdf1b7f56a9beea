#include <spdlog/spdlog.h>

#include "base/utils.hpp"
#include "logs/activitylog.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "records/api.hpp"
#include "routes/requestbody.hpp"
#include "routes/user/user.hpp"
#include "store/records.hpp"

namespace routes::user {

namespace {

std::optional<records::User> userByName(const std::string& username) {
  store::Result found =
      store::DB.Query("SELECT " + store::UserColumns + " FROM users WHERE username = ? LIMIT 1", {username});
  if (!found.ok() || found.rows.empty()) return std::nullopt;
  return store::UserFromRow(found.rows.front());
}

}  // namespace

http::Response UserLogin(http::Request& request) {
  records::UserLoginRequest body;
  if (auto refusal = routes::ParseBody(request, body)) return *refusal;
  if (auto refusal = routes::ValidateBody(body)) return *refusal;

  std::optional<std::string> password = crypto::Base64Decode(body.Password);
  if (!password) {
    const std::string error = "illegal base64 data";
    spdlog::error("Failed to decode base64 password, err: {}", error);
    return http::Response::Json(400, base::MarshalJson(boost::json::value(error)));
  }
  if (!base::IsPasswordLengthValid(*password)) return http::Response::Status(400);

  // An unknown user and a wrong password get the same answer.
  std::optional<records::User> user = userByName(body.Username);
  if (!user) {
    spdlog::error("User not found");
    return http::Response::Status(400);
  }
  if (!crypto::BcryptVerify(*password, user->Password)) {
    spdlog::error("Incorrect password");
    return http::Response::Status(400);
  }
  if (user->Deactivated) return http::Response::Status(401);

  std::optional<std::string> token = base::GenerateSession();
  std::optional<std::string> idForDeletion = crypto::NewUuid();
  if (!token || !idForDeletion) return http::Response::Status(500);
  // Only the digest of the token is stored; the client holds the token itself.
  records::UserSession session{crypto::Sha256Hex(*token),
                               *idForDeletion,
                               user->Id,
                               std::string(request.Header("User-Agent")),
                               base::ZeroTime,
                               base::GetSessionExpiresAtTime()};
  if (store::Result inserted = store::InsertUserSession(store::DB, session); !inserted.ok()) {
    // A token without its session row would be refused at once: report the failure instead.
    spdlog::error("Failed to create user session, err: {}", inserted.error);
    return http::Response::Status(500);
  }
  logs::AddSystemLog(19, {{"userId", user->Id}});
  return http::Response::Json(200, base::MarshalJson(records::UserLoginResponse{*token}));
}

}  // namespace routes::user
