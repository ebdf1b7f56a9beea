#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "modules/database/database.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/utils/globals.hpp"
#include "platform/crypto/hashing.hpp"
#include "routers/router/api/v1/mrscanner/mrscanner.hpp"
#include "routers/router/auth.hpp"
#include "routers/router/authheaders.hpp"
#include "socketclients/delivery.hpp"

namespace mrscanner {

http::Response DeleteScanner(http::Request& request) {
  // The authentication step has checked the token and found the scanner that holds it.
  const std::string session = crypto::Sha256Hex(*routers::GetXAuhorizationHeader(request));
  const std::string& scannerId = request.locals.at(routers::LocalScannerId);
  // A scanner that is still stored still answers to its token: the device must not be told it is gone.
  if (database::Result deleted = database::DB.Exec("DELETE FROM scanners WHERE session = ?", {session});
      !deleted.ok()) {
    spdlog::error("Failed to delete scanner, err: {}", deleted.error);
    return http::Response::Status(500);
  }
  socketclients::BroadcastMessage({utils::SentCmdDeleteScanner, boost::json::object{{"Id", scannerId}}});
  logger::AddSystemLog(16, {{"scannerId", scannerId}});
  return http::Response::Status(200);
}

}  // namespace mrscanner
