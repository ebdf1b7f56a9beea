#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "modules/database/records.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/structs/api.hpp"
#include "modules/utils/globals.hpp"
#include "modules/utils/utils.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "routers/router/api/v1/mrscanner/mrscanner.hpp"
#include "routers/router/api/v1/requestbody.hpp"
#include "socketclients/delivery.hpp"

namespace mrscanner {

http::Response AddScanner(http::Request& request) {
  structs::ScannerRequest body;
  if (auto refusal = routers::ParseBody(request, body)) return *refusal;
  if (auto refusal = routers::ValidateBody(body)) return *refusal;

  std::optional<std::string> id = crypto::NewUuid();
  std::optional<std::string> token = utils::GenerateSession();
  if (!id || !token) return http::Response::Status(500);

  // Only the digest of the token is stored; the device holds the token itself.
  structs::Scanner scanner{.Id = *id,
                           .Session = crypto::Sha256Hex(*token),
                           .Name = body.ScannerName,
                           .UsedByUserId = "",
                           .UserAgent = std::string(request.Header("User-Agent")),
                           .LastUsed = utils::ZeroTime,
                           .RegisteredAt = utils::Now()};
  if (database::Result inserted = database::InsertScanner(scanner); !inserted.ok()) {
    // A token without its scanner row would be refused at once: report the failure instead.
    spdlog::error("Failed to create scanner, err: {}", inserted.error);
    return http::Response::Status(500);
  }

  structs::Scanner announced = scanner;
  announced.Session.clear();  // the token is for the device alone
  socketclients::BroadcastMessage({utils::SentCmdNewScanner, boost::json::value_from(announced)});
  logger::AddSystemLog(14, {{"scannerId", scanner.Id}, {"scannerName", scanner.Name}});
  return http::Response::Json(200, utils::MarshalJson(structs::ScannerResponse{scanner.Id, *token}));
}

}  // namespace mrscanner
