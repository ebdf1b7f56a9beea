/*
 * Records which user holds a scanner, then tells every dashboard and writes the activity log. A
 * failed update stops before both, so nothing is announced that the table does not hold.
 */
#include "socketclients/scanners.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "modules/database/database.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/utils/globals.hpp"
#include "socketclients/delivery.hpp"

namespace socketclients {

void ScannersUpdateScannerUsedByUserId(const std::string& userId, const std::string& scannerId) {
  // A plain column update, so that empty text is written too.
  if (database::Result updated =
          database::DB.Exec("UPDATE scanners SET used_by_user_id = ? WHERE id = ?", {userId, scannerId});
      !updated.ok()) {
    spdlog::error("Failed to update the user of a scanner, err: {}", updated.error);
    return;
  }
  BroadcastMessage({utils::SentCmdUpdateScannerUsedBy,
                    boost::json::object{{"ScannerId", scannerId}, {"UsedByUserId", userId}}});
  // An empty userId means that nobody uses the scanner any more, so entry 11 names the scanner
  // alone.
  if (userId.empty())
    logger::AddSystemLog(11, {{"scannerId", scannerId}});
  else
    logger::AddSystemLog(10, {{"scannerId", scannerId}, {"userId", userId}});
}

}  // namespace socketclients
