#include <boost/json.hpp>

#include "base/globals.hpp"
#include "records/api.hpp"
#include "routes/caller.hpp"
#include "routes/requestbody.hpp"
#include "routes/scanner/scanner.hpp"

namespace routes::scanner {

http::Response ScannerRoutes::ScanResult(http::Request& request) const {
  records::ScanResultRequest body;
  if (auto refusal = routes::ParseBody(request, body)) return *refusal;
  if (body.ScanResult.empty()) return http::Response::Status(400);
  if (body.ScanResult.size() > maxScanResultBytes_) return http::Response::Status(413);

  const CallingScanner& caller = CallerOf<CallingScanner>(request);
  const base::Time now = clock_.Now();
  // The time of use is shown, not relied on: a failed write changes nothing else.
  scanners_.SetLastUsed(caller.scannerId, now).Tolerate();

  delivery_.BroadcastMessage(
      {base::SentCmd::UpdateScannerLastUsed,
       boost::json::object{{"ScannerId", caller.scannerId}, {"LastUsed", base::FormatRfc3339(now)}}});
  // A scanner that nobody has taken into use forwards its results to nobody.
  if (!caller.usedByUserId.empty()) {
    delivery_.SendMessageToUser(caller.usedByUserId, "",
                                {base::SentCmd::ScanResult, boost::json::value(body.ScanResult)});
  }
  log_.Add(logs::SystemEntry::ScanResultReceived, {{"scannerId", caller.scannerId}, {"scanResult", body.ScanResult}});
  return http::Response::Status(200);
}

}  // namespace routes::scanner
