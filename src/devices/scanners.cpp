#include "devices/scanners.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "store/database.hpp"

namespace devices {

void ScannersUpdateScannerUsedByUserId(const std::string& userId, const std::string& scannerId) {
  // A plain column update, so that empty text is written too.
  if (store::Result updated =
          store::DB.Exec("UPDATE scanners SET used_by_user_id = ? WHERE id = ?", {userId, scannerId});
      !updated.ok()) {
    spdlog::error("Failed to update the user of a scanner, err: {}", updated.error);
    return;
  }
  realtime::BroadcastMessage(
      {base::SentCmd::UpdateScannerUsedBy, boost::json::object{{"ScannerId", scannerId}, {"UsedByUserId", userId}}});
  if (userId.empty())
    logs::AddSystemLog(11, {{"scannerId", scannerId}});
  else
    logs::AddSystemLog(10, {{"scannerId", scannerId}, {"userId", userId}});
}

}  // namespace devices
