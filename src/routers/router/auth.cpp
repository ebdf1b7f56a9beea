/*
 * Holds the authentication steps for protected routes: each takes a token from a header, hashes
 * it, looks the digest up in its table and either gives a 401 or writes the caller's ids into the
 * request locals and returns nothing. Handlers read those locals, so a route needs the step that
 * fills the entries its handler uses. The API key step also counts the use and announces it to the
 * key's owner.
 */
#include "routers/router/auth.hpp"

#include <boost/json.hpp>

#include "modules/database/records.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/utils/globals.hpp"
#include "platform/crypto/hashing.hpp"
#include "routers/router/authheaders.hpp"
#include "socketclients/delivery.hpp"

namespace routers {

namespace {

http::Response refusal() { return http::Response::Status(401); }

// Credentials are stored as digests of the token. A database failure reads as "not found".
std::optional<database::Row> firstRowWithDigest(const std::string& sql, const std::string& digest) {
  database::Result result = database::DB.Query(sql, {digest});
  if (!result.ok() || result.rows.empty()) return std::nullopt;
  return std::move(result.rows.front());
}

}  // namespace

// A session is refused from the very moment of ExpiresAt on: with an expiry of 12:00:00, a request
// at exactly 12:00:00 gets 401.
std::optional<http::Response> userSessionValidation(http::Request& request) {
  auto token = GetXAuhorizationHeader(request);
  if (!token) return refusal();
  const std::string digest = crypto::Sha256Hex(*token);
  auto row = firstRowWithDigest(
      "SELECT " + database::UserSessionColumns + " FROM user_sessions WHERE id = ? LIMIT 1", digest);
  if (!row) return refusal();
  structs::UserSession session = database::UserSessionFromRow(*row);
  // The column's collation may ignore letter case; the stored bytes decide.
  if (session.Id != digest || session.ExpiresAt <= utils::Now()) return refusal();
  request.locals[LocalUserId] = session.UserId;
  request.locals[LocalSessionId] = digest;
  return std::nullopt;
}

// No expiry is compared here: a scanner's token holds as long as its row carries the digest.
// LocalUsedByUserId may be empty, which ScanResult takes to mean that there is nobody to forward
// to.
std::optional<http::Response> scannerSessionValidation(http::Request& request) {
  auto token = GetXAuhorizationHeader(request);
  if (!token) return refusal();
  const std::string digest = crypto::Sha256Hex(*token);
  auto row = firstRowWithDigest(
      "SELECT " + database::ScannerColumns + " FROM scanners WHERE session = ? LIMIT 1", digest);
  if (!row) return refusal();
  structs::Scanner scanner = database::ScannerFromRow(*row);
  if (scanner.Session != digest) return refusal();
  request.locals[LocalScannerId] = scanner.Id;
  request.locals[LocalUsedByUserId] = scanner.UsedByUserId;
  return std::nullopt;
}

std::optional<http::Response> userApikeyTokenValidation(http::Request& request) {
  auto key = GetXApiKeyHeader(request);
  if (!key) return refusal();
  const std::string digest = crypto::Sha256Hex(*key);
  auto row = firstRowWithDigest(
      "SELECT id, user_id, token, usage_count FROM user_api_keys WHERE token = ? LIMIT 1", digest);
  // The indexes here and below follow the column order of the SELECT above, so the two must be
  // changed together.
  if (!row || row->Text(2) != digest) return refusal();
  const std::string keyId = row->Text(0);
  const std::string ownerId = row->Text(1);
  // Worked out only for the message: a stored count of 41 is announced as 42, while the row itself
  // is raised by the UPDATE.
  const uint64_t usageCount = row->Uint(3) + 1;

  // The database adds the one, so simultaneous uses are all counted; a failed update goes unnoticed.
  const utils::Time now = utils::Now();
  database::DB.Exec("UPDATE user_api_keys SET usage_count = usage_count + 1, last_used = ? WHERE id = ?",
                    {now, keyId});
  // A key has no session, so LocalSessionId stays unset and handlers behind this step cannot rely
  // on it.
  request.locals[LocalUserId] = ownerId;
  socketclients::SendMessageToUser(
      ownerId, "",
      {utils::SentCmdNewApiKeyUsageCount,
       boost::json::object{
           {"Id", keyId}, {"UsageCount", usageCount}, {"LastUsed", utils::FormatRfc3339(now)}}});
  logger::AddSystemLog(25, {{"userId", ownerId}});
  return std::nullopt;
}

}  // namespace routers
