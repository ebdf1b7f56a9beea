#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "logs/activitylog.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "realtime/delivery.hpp"
#include "records/api.hpp"
#include "routes/requestbody.hpp"
#include "routes/scanner/mrscanner.hpp"
#include "store/records.hpp"

namespace routes::scanner {

http::Response AddScanner(http::Request& request) {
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
                           .RegisteredAt = base::Now()};
  if (store::Result inserted = store::InsertScanner(store::DB, scanner); !inserted.ok()) {
    // A token without its scanner row would be refused at once: report the failure instead.
    spdlog::error("Failed to create scanner, err: {}", inserted.error);
    return http::Response::Status(500);
  }

  records::Scanner announced = scanner;
  announced.Session.clear();  // the token is for the device alone
  realtime::BroadcastMessage({base::SentCmd::NewScanner, boost::json::value_from(announced)});
  logs::AddSystemLog(14, {{"scannerId", scanner.Id}, {"scannerName", scanner.Name}});
  return http::Response::Json(200, base::MarshalJson(records::ScannerResponse{scanner.Id, *token}));
}

}  // namespace routes::scanner
