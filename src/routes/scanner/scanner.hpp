#pragma once

#include <cstddef>

#include "base/clock.hpp"
#include "base/globals.hpp"
#include "logs/activitylog.hpp"
#include "platform/http/http.hpp"
#include "realtime/delivery.hpp"
#include "store/scannersrepository.hpp"

// The HTTP handlers of scanner devices: a device registers itself without a credential and gets
// its own session token, with which it sends scan results and can remove itself.
namespace routes::scanner {

class ScannerRoutes {
 public:
  ScannerRoutes(store::ScannersRepository& scanners, const realtime::Delivery& delivery, const logs::ActivityLog& log,
                const base::Clock& clock, size_t maxScanResultBytes = base::MaxScanResultBytes)
      : scanners_(scanners), delivery_(delivery), log_(log), clock_(clock), maxScanResultBytes_(maxScanResultBytes) {}

  // POST /v1/scanner/: registers a device under a name and answers its id and session token.
  http::Response AddScanner(http::Request& request) const;
  // POST /v1/scanner/scan: records the use and forwards the scanned text to the scanner's user. A
  // text of more than maxScanResultBytes is refused with 413 and changes nothing.
  http::Response ScanResult(http::Request& request) const;
  // DELETE /v1/scanner/: the calling scanner removes itself; its token is refused afterwards.
  http::Response DeleteScanner(http::Request& request) const;

 private:
  store::ScannersRepository& scanners_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& log_;
  const base::Clock& clock_;
  size_t maxScanResultBytes_;
};

}  // namespace routes::scanner
