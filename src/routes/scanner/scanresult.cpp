#include <boost/json.hpp>

#include "base/globals.hpp"
#include "base/time.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "records/api.hpp"
#include "routes/auth.hpp"
#include "routes/requestbody.hpp"
#include "routes/scanner/mrscanner.hpp"
#include "store/database.hpp"

namespace routes::scanner {

http::Response ScanResult(http::Request& request) {
  records::ScanResultRequest body;
  if (auto refusal = routes::ParseBody(request, body)) return *refusal;
  if (body.ScanResult.empty()) return http::Response::Status(400);

  const std::string& scannerId = request.locals.at(routes::LocalScannerId);
  const std::string& usedByUserId = request.locals.at(routes::LocalUsedByUserId);
  const base::Time now = base::Now();
  store::DB.Exec("UPDATE scanners SET last_used = ? WHERE id = ?", {now, scannerId});

  realtime::BroadcastMessage({base::SentCmd::UpdateScannerLastUsed,
                              boost::json::object{{"ScannerId", scannerId}, {"LastUsed", base::FormatRfc3339(now)}}});
  // A scanner that nobody has taken into use forwards its results to nobody.
  if (!usedByUserId.empty()) {
    realtime::SendMessageToUser(usedByUserId, "", {base::SentCmd::ScanResult, boost::json::value(body.ScanResult)});
  }
  logs::AddSystemLog(15, {{"scannerId", scannerId}, {"scanResult", body.ScanResult}});
  return http::Response::Status(200);
}

}  // namespace routes::scanner
