#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "logs/activitylog.hpp"
#include "platform/crypto/hashing.hpp"
#include "realtime/delivery.hpp"
#include "routes/auth.hpp"
#include "routes/authheaders.hpp"
#include "routes/scanner/mrscanner.hpp"
#include "store/database.hpp"

namespace routes::scanner {

http::Response DeleteScanner(http::Request& request) {
  // The authentication step has checked the token and found the scanner that holds it.
  const std::string session = crypto::Sha256Hex(*routes::GetXAuhorizationHeader(request));
  const std::string& scannerId = request.locals.at(routes::LocalScannerId);
  // A scanner that is still stored still answers to its token: the device must not be told it is gone.
  if (store::Result deleted = store::DB.Exec("DELETE FROM scanners WHERE session = ?", {session}); !deleted.ok()) {
    spdlog::error("Failed to delete scanner, err: {}", deleted.error);
    return http::Response::Status(500);
  }
  realtime::BroadcastMessage({base::SentCmd::DeleteScanner, boost::json::object{{"Id", scannerId}}});
  logs::AddSystemLog(16, {{"scannerId", scannerId}});
  return http::Response::Status(200);
}

}  // namespace routes::scanner
