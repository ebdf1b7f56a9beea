/*
 * Stores who uses a scanner, then broadcasts the change and adds it to the activity log.
 */
#include "devices/scanners.hpp"

#include <boost/json.hpp>

#include "base/globals.hpp"

namespace devices {

void Scanners::SetUser(const std::string& userId, const std::string& scannerId) const {
  // The order matters: leaving here keeps an unsuccessful update from being announced or logged.
  if (!scanners_.SetUser(scannerId, userId).LogFailure("Failed to update the user of a scanner")) return;
  delivery_.BroadcastMessage(
      {base::SentCmd::UpdateScannerUsedBy, boost::json::object{{"ScannerId", scannerId}, {"UsedByUserId", userId}}});
  if (userId.empty())
    log_.Add(logs::SystemEntry::ScannerReleased, {{"scannerId", scannerId}});
  else
    log_.Add(logs::SystemEntry::ScannerTakenIntoUse, {{"scannerId", scannerId}, {"userId", userId}});
}

}  // namespace devices
