#pragma once

#include <optional>
#include <string>

#include "platform/http/http.hpp"

// The HTTP handler that a client calls when a piece of equipment is scanned.
namespace routes::equipment {

// POST /v1/equipment/scanned: looks the scanned equipment's part up in the inventory service
// and answers its name when the service knows it.
http::Response EquipmentScanned(http::Request& request);

// 200 with {"Name": ...} for a part name, else 200 "OK".
http::Response EquipmentScannedAnswer(const std::optional<std::string>& partName);

}  // namespace routes::equipment
