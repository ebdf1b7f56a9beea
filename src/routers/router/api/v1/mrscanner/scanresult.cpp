/*
 * Takes a scan reported by a scanner, stamps the scanner's last use in the database, broadcasts
 * that stamp and passes the scanned text to the user who has the scanner in use. The handler reads
 * the scanner and user ids from the request locals, so scannerSessionValidation has to run before
 * it. A body without a scan result is answered 400 before anything is written or sent.
 */
#include <boost/json.hpp>

#include "modules/database/database.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/structs/api.hpp"
#include "modules/utils/globals.hpp"
#include "modules/utils/time.hpp"
#include "routers/router/api/v1/mrscanner/mrscanner.hpp"
#include "routers/router/api/v1/requestbody.hpp"
#include "routers/router/auth.hpp"
#include "socketclients/delivery.hpp"

namespace mrscanner {

http::Response ScanResult(http::Request& request) {
  structs::ScanResultRequest body;
  if (auto refusal = routers::ParseBody(request, body)) return *refusal;
  if (body.ScanResult.empty()) return http::Response::Status(400);

  const std::string& scannerId = request.locals.at(routers::LocalScannerId);
  const std::string& usedByUserId = request.locals.at(routers::LocalUsedByUserId);
  // One reading of the clock serves both the row and the broadcast, so the two carry the same
  // instant.
  const utils::Time now = utils::Now();
  database::DB.Exec("UPDATE scanners SET last_used = ? WHERE id = ?", {now, scannerId});

  socketclients::BroadcastMessage(
      {utils::SentCmdUpdateScannerLastUsed,
       boost::json::object{{"ScannerId", scannerId}, {"LastUsed", utils::FormatRfc3339(now)}}});
  // A scanner that nobody has taken into use forwards its results to nobody.
  if (!usedByUserId.empty()) {
    socketclients::SendMessageToUser(usedByUserId, "",
                                     {utils::SentCmdScanResult, boost::json::value(body.ScanResult)});
  }
  logger::AddSystemLog(15, {{"scannerId", scannerId}, {"scanResult", body.ScanResult}});
  return http::Response::Status(200);
}

}  // namespace mrscanner
