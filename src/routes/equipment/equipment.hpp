#pragma once

#include <optional>
#include <string>

#include "devices/inventory.hpp"
#include "platform/http/http.hpp"
#include "store/equipmentrepository.hpp"

// The HTTP handler that a client calls when a piece of equipment is scanned.
namespace routes::equipment {

class EquipmentRoutes {
 public:
  EquipmentRoutes(store::EquipmentRepository& equipment, const devices::Inventory& inventory)
      : equipment_(equipment), inventory_(inventory) {}

  // POST /v1/equipment/scanned: looks the scanned equipment's part up in the inventory service
  // and answers its name when the service knows it. At most a few lookups run at once (each
  // holds its handler thread); one beyond them is answered 503 at once.
  http::Response EquipmentScanned(http::Request& request) const;

 private:
  store::EquipmentRepository& equipment_;
  const devices::Inventory& inventory_;
};

// 503 when the lookup was refused as busy; 200 with {"Name": ...} for a part name, else 200 "OK".
http::Response EquipmentScannedAnswer(const devices::PartLookup& lookup);

}  // namespace routes::equipment
