/*
 * Decides who is calling: a credential from a header is hashed, its digest is looked up through a
 * repository, and the outcome is either a 401 or a caller record in request.context, which
 * CallerOf reads later. An API key use is also counted, announced to the owner and logged.
 */
#include "routes/auth.hpp"

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "platform/crypto/hashing.hpp"
#include "routes/authheaders.hpp"
#include "routes/caller.hpp"

namespace routes {

namespace {

http::Response refusal() { return http::Response::Status(401); }

}  // namespace

// Credentials are stored as digests of the token. A database failure reads as "not found".
std::optional<http::Response> Authentication::UserSession(http::Request& request) const {
  auto token = GetXAuhorizationHeader(request);
  if (!token) return refusal();
  const std::string digest = crypto::Sha256Hex(*token);
  auto session = users_.FindSession(digest);
  // First whether the lookup worked, then whether it found a row; the dereferences below rely on
  // both.
  if (!session.ok() || !*session) return refusal();
  // The column's collation may ignore letter case; the stored bytes decide.
  if ((*session)->Id != digest || (*session)->ExpiresAt <= clock_.Now()) return refusal();
  request.context = CallingUser{.userId = (*session)->UserId, .sessionId = digest, .keyOwner = std::nullopt};
  return std::nullopt;
}

// A scanner is judged by its digest alone, with no expiry to compare. One that nobody has in use
// still passes, with an empty usedByUserId.
std::optional<http::Response> Authentication::ScannerSession(http::Request& request) const {
  auto token = GetXAuhorizationHeader(request);
  if (!token) return refusal();
  const std::string digest = crypto::Sha256Hex(*token);
  auto scanner = scanners_.FindBySession(digest);
  if (!scanner.ok() || !*scanner || (*scanner)->Session != digest) return refusal();
  request.context = CallingScanner{.scannerId = (*scanner)->Id, .usedByUserId = (*scanner)->UsedByUserId};
  return std::nullopt;
}

std::optional<http::Response> Authentication::ApiKey(http::Request& request) const {
  auto token = GetXApiKeyHeader(request);
  if (!token) return refusal();
  const std::string digest = crypto::Sha256Hex(*token);
  auto key = apiKeys_.FindByToken(digest);
  if (!key.ok() || !*key || (*key)->key.Token != digest) return refusal();
  const std::string keyId = (*key)->key.Id;
  const std::string ownerId = (*key)->key.UserId;
  // The new total for the message, taken from the row read above: 41 stored gives 42 sent.
  // CountUse gets only the key and the time, not this number.
  const uint64_t usageCount = (*key)->key.UsageCount + 1;

  // A failed count goes unnoticed: the key is valid all the same.
  const base::Time now = clock_.Now();
  apiKeys_.CountUse(keyId, now).Tolerate();
  // The owner's row is moved out of the looked-up key, so nothing after this line may read it from
  // there.
  request.context = CallingUser{.userId = ownerId, .sessionId = {}, .keyOwner = std::move((*key)->owner)};
  delivery_.SendMessageToUser(
      ownerId, "",
      {base::SentCmd::NewApiKeyUsageCount,
       boost::json::object{{"Id", keyId}, {"UsageCount", usageCount}, {"LastUsed", base::FormatRfc3339(now)}}});
  log_.Add(logs::SystemEntry::ApiKeyUsed, {{"userId", ownerId}});
  return std::nullopt;
}

std::optional<http::Response> Authentication::UserSessionOrApiKey(http::Request& request) const {
  // The presence of the header decides, not its validity: a request with a bad key and a good
  // session token is refused and does not fall back to the session.
  return request.HasHeader("X-Api-Key") ? ApiKey(request) : UserSession(request);
}

}  // namespace routes
