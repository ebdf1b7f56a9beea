/*
 * Builds the devices objects once, on the first call, and hands out the same references
 * afterwards.
 */
#include "devices/processdevices.hpp"

#include "accounts/processaccounts.hpp"
#include "realtime/delivery.hpp"
#include "settings/settings.hpp"
#include "store/database.hpp"

namespace devices {

const DevicesObjects& ProcessDevices() {
  static store::EquipmentRepository equipment(store::DB);
  static const logs::ActivityLog log = logs::ProcessActivityLog();
  // Scanners keeps a reference to log, so log must be static too and stand before it.
  static const Scanners scanners(accounts::ProcessAccounts().scanners, realtime::ProcessDelivery(), log);
  static const Inventory inventory(settings::Cfg.InventoryUrl, settings::Cfg.InventoryToken);
  static const DevicesObjects objects{equipment, scanners, inventory};
  return objects;
}

}  // namespace devices
