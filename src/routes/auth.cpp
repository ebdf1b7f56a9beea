#include "routes/auth.hpp"

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "logs/activitylog.hpp"
#include "platform/crypto/hashing.hpp"
#include "realtime/delivery.hpp"
#include "routes/authheaders.hpp"
#include "store/records.hpp"

namespace routes {

namespace {

http::Response refusal() { return http::Response::Status(401); }

// Credentials are stored as digests of the token. A database failure reads as "not found".
std::optional<store::Row> firstRowWithDigest(const std::string& sql, const std::string& digest) {
  store::Result result = store::DB.Query(sql, {digest});
  if (!result.ok() || result.rows.empty()) return std::nullopt;
  return std::move(result.rows.front());
}

}  // namespace

std::optional<http::Response> userSessionValidation(http::Request& request) {
  auto token = GetXAuhorizationHeader(request);
  if (!token) return refusal();
  const std::string digest = crypto::Sha256Hex(*token);
  auto row =
      firstRowWithDigest("SELECT " + store::UserSessionColumns + " FROM user_sessions WHERE id = ? LIMIT 1", digest);
  if (!row) return refusal();
  records::UserSession session = store::UserSessionFromRow(*row);
  // The column's collation may ignore letter case; the stored bytes decide.
  if (session.Id != digest || session.ExpiresAt <= base::Now()) return refusal();
  request.locals[LocalUserId] = session.UserId;
  request.locals[LocalSessionId] = digest;
  return std::nullopt;
}

std::optional<http::Response> scannerSessionValidation(http::Request& request) {
  auto token = GetXAuhorizationHeader(request);
  if (!token) return refusal();
  const std::string digest = crypto::Sha256Hex(*token);
  auto row = firstRowWithDigest("SELECT " + store::ScannerColumns + " FROM scanners WHERE session = ? LIMIT 1", digest);
  if (!row) return refusal();
  records::Scanner scanner = store::ScannerFromRow(*row);
  if (scanner.Session != digest) return refusal();
  request.locals[LocalScannerId] = scanner.Id;
  request.locals[LocalUsedByUserId] = scanner.UsedByUserId;
  return std::nullopt;
}

std::optional<http::Response> userApikeyTokenValidation(http::Request& request) {
  auto key = GetXApiKeyHeader(request);
  if (!key) return refusal();
  const std::string digest = crypto::Sha256Hex(*key);
  auto row =
      firstRowWithDigest("SELECT id, user_id, token, usage_count FROM user_api_keys WHERE token = ? LIMIT 1", digest);
  if (!row || row->Text(2) != digest) return refusal();
  const std::string keyId = row->Text(0);
  const std::string ownerId = row->Text(1);
  const uint64_t usageCount = row->Uint(3) + 1;

  // The database adds the one, so simultaneous uses are all counted; a failed update goes unnoticed.
  const base::Time now = base::Now();
  store::DB.Exec("UPDATE user_api_keys SET usage_count = usage_count + 1, last_used = ? WHERE id = ?", {now, keyId});
  request.locals[LocalUserId] = ownerId;
  realtime::SendMessageToUser(
      ownerId, "",
      {base::SentCmd::NewApiKeyUsageCount,
       boost::json::object{{"Id", keyId}, {"UsageCount", usageCount}, {"LastUsed", base::FormatRfc3339(now)}}});
  logs::AddSystemLog(25, {{"userId", ownerId}});
  return std::nullopt;
}

}  // namespace routes
