#include <boost/json.hpp>

#include "base/globals.hpp"
#include "platform/crypto/hashing.hpp"
#include "routes/authheaders.hpp"
#include "routes/caller.hpp"
#include "routes/scanner/scanner.hpp"

namespace routes::scanner {

http::Response ScannerRoutes::DeleteScanner(http::Request& request) const {
  // The authentication step has checked the token and found the scanner that holds it.
  const std::string session = crypto::Sha256Hex(*routes::GetXAuhorizationHeader(request));
  const std::string& scannerId = CallerOf<CallingScanner>(request).scannerId;
  // A scanner that is still stored still answers to its token: the device must not be told it is gone.
  if (!scanners_.DeleteBySession(session).LogFailure("Failed to delete scanner")) return http::Response::Status(500);
  delivery_.BroadcastMessage({base::SentCmd::DeleteScanner, boost::json::object{{"Id", scannerId}}});
  log_.Add(logs::SystemEntry::ScannerRemoved, {{"scannerId", scannerId}});
  return http::Response::Status(200);
}

}  // namespace routes::scanner
