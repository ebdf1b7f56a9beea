#pragma once

#include "platform/http/http.hpp"

// The HTTP handlers of scanner devices: a device registers itself without a credential and gets
// its own session token, with which it sends scan results and can remove itself.
namespace routes::scanner {

// POST /v1/scanner/: registers a device under a name and answers its id and session token.
http::Response AddScanner(http::Request& request);

// POST /v1/scanner/scan: records the use and forwards the scanned text to the scanner's user.
http::Response ScanResult(http::Request& request);

// DELETE /v1/scanner/: the calling scanner removes itself; its token is refused afterwards.
http::Response DeleteScanner(http::Request& request);

}  // namespace routes::scanner
