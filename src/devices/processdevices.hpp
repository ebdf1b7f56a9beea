#pragma once

#include "devices/inventory.hpp"
#include "devices/scanners.hpp"
#include "store/equipmentrepository.hpp"

namespace devices {

// Transitional: the devices objects over the process's shared parts, for the command table and
// the routes until the application object owns them. Built on first use, after the settings are
// loaded.
struct DevicesObjects {
  store::EquipmentRepository& equipment;
  const Scanners& scanners;
  const Inventory& inventory;
};
const DevicesObjects& ProcessDevices();

}  // namespace devices
