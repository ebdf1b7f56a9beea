/*
 * Logs a user in by name and password and hands out a new session token. The password is decoded
 * from base64, checked for length and compared with the stored bcrypt hash. The session row is
 * inserted before the token is answered, and its id is the token's digest, which
 * userSessionValidation looks up on later requests.
 */
#include <spdlog/spdlog.h>

#include "modules/database/records.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/structs/api.hpp"
#include "modules/utils/utils.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "routers/router/api/v1/requestbody.hpp"
#include "routers/router/api/v1/user/user.hpp"

namespace user {

namespace {

// A failed query also gives nothing, so the login answers it like an unknown name.
std::optional<structs::User> userByName(const std::string& username) {
  database::Result found = database::DB.Query(
      "SELECT " + database::UserColumns + " FROM users WHERE username = ? LIMIT 1", {username});
  if (!found.ok() || found.rows.empty()) return std::nullopt;
  return database::UserFromRow(found.rows.front());
}

}  // namespace

http::Response UserLogin(http::Request& request) {
  structs::UserLoginRequest body;
  if (auto refusal = routers::ParseBody(request, body)) return *refusal;
  if (auto refusal = routers::ValidateBody(body)) return *refusal;

  // The password travels as base64, so the length check and the hash comparison below must work on
  // the decoded bytes, not on the text in the body.
  std::optional<std::string> password = crypto::Base64Decode(body.Password);
  if (!password) {
    const std::string error = "illegal base64 data";
    spdlog::error("Failed to decode base64 password, err: {}", error);
    return http::Response::Json(400, utils::MarshalJson(boost::json::value(error)));
  }
  if (!utils::IsPasswordLengthValid(*password)) return http::Response::Status(400);

  // An unknown user and a wrong password get the same answer.
  std::optional<structs::User> user = userByName(body.Username);
  if (!user) {
    spdlog::error("User not found");
    return http::Response::Status(400);
  }
  if (!crypto::BcryptVerify(*password, user->Password)) {
    spdlog::error("Incorrect password");
    return http::Response::Status(400);
  }
  // Checked after the password, so the distinct 401 reaches only a caller who knows the password
  // of the deactivated account.
  if (user->Deactivated) return http::Response::Status(401);

  std::optional<std::string> token = utils::GenerateSession();
  std::optional<std::string> idForDeletion = crypto::NewUuid();
  // Nothing has been stored yet, so a failed generator can end the login here without any
  // clean-up.
  if (!token || !idForDeletion) return http::Response::Status(500);
  // Only the digest of the token is stored; the client holds the token itself.
  structs::UserSession session{crypto::Sha256Hex(*token),
                               *idForDeletion,
                               user->Id,
                               std::string(request.Header("User-Agent")),
                               utils::ZeroTime,
                               utils::GetSessionExpiresAtTime()};
  if (database::Result inserted = database::InsertUserSession(session); !inserted.ok()) {
    // A token without its session row would be refused at once: report the failure instead.
    spdlog::error("Failed to create user session, err: {}", inserted.error);
    return http::Response::Status(500);
  }
  logger::AddSystemLog(19, {{"userId", user->Id}});
  return http::Response::Json(200, utils::MarshalJson(structs::UserLoginResponse{*token}));
}

}  // namespace user
