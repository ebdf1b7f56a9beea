#include <boost/json.hpp>

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "records/api.hpp"
#include "routes/requestbody.hpp"
#include "routes/scanner/scanner.hpp"

namespace routes::scanner {

http::Response ScannerRoutes::AddScanner(http::Request& request) const {
  records::ScannerRequest body;
  if (auto refusal = routes::ParseBody(request, body)) return *refusal;
  if (auto refusal = routes::ValidateBody(body)) return *refusal;

  std::optional<std::string> id = crypto::NewUuid();
  std::optional<std::string> token = base::GenerateSession();
  if (!id || !token) return http::Response::Status(500);

  // Only the digest of the token is stored; the device holds the token itself.
  records::Scanner scanner{.Id = *id,
                           .Session = crypto::Sha256Hex(*token),
                           .Name = body.ScannerName,
                           .UsedByUserId = "",
                           .UserAgent = std::string(request.Header("User-Agent")),
                           .LastUsed = base::ZeroTime,
                           .RegisteredAt = clock_.Now()};
  // A token without its scanner row would be refused at once: report the failure instead.
  if (!scanners_.InsertScanner(scanner).LogFailure("Failed to create scanner")) return http::Response::Status(500);

  records::Scanner announced = scanner;
  announced.Session.clear();  // the token is for the device alone
  delivery_.BroadcastMessage({base::SentCmd::NewScanner, boost::json::value_from(announced)});
  log_.Add(logs::SystemEntry::ScannerRegistered, {{"scannerId", scanner.Id}, {"scannerName", scanner.Name}});
  return http::Response::Json(200, base::MarshalJson(records::ScannerResponse{scanner.Id, *token}));
}

}  // namespace routes::scanner
