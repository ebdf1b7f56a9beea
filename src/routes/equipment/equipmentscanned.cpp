#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "base/utils.hpp"
#include "base/validator.hpp"
#include "devices/inventory.hpp"
#include "platform/http/body.hpp"
#include "records/api.hpp"
#include "routes/equipment/equipment.hpp"
#include "store/database.hpp"

namespace routes::equipment {

namespace {

// The part item id of the equipment with that id; nothing when no row has it.
std::optional<std::string> partItemIdOf(const std::string& equipmentId) {
  store::Result found = store::DB.Query("SELECT part_item_id FROM equipment WHERE id = ? LIMIT 1", {equipmentId});
  if (!found.ok()) {
    spdlog::error("Failed to read equipment, err: {}", found.error);
    return std::nullopt;
  }
  if (found.rows.empty()) return std::nullopt;
  return found.rows.front().Text(0);
}

}  // namespace

http::Response EquipmentScannedAnswer(const std::optional<std::string>& partName) {
  if (!partName) return http::Response::Status(200);
  return http::Response::Json(200, base::MarshalJson(boost::json::object{{"Name", *partName}}));
}

http::Response EquipmentScanned(http::Request& request) {
  // Unlike the other endpoints, a body that cannot be read is answered without a console line,
  // and the validation failures are answered in full.
  records::ApiEquipmentDocumentationRequest body;
  http::BodyDecoding decoded = http::DecodeBody(request);
  std::string error = decoded.ok() ? records::ReadFields(decoded.body.fields, body) : decoded.error;
  if (!error.empty()) return http::Response::Json(400, base::MarshalJson(boost::json::value(error)));
  if (auto failures = base::ValidateStruct(body)) {
    const std::string list = base::MarshalJson(*failures);
    spdlog::error("Failed to validate body, err: {}", list);
    return http::Response::Json(400, list);
  }

  std::optional<std::string> partItemId = partItemIdOf(body.Id);
  if (!partItemId) return EquipmentScannedAnswer(std::nullopt);
  // A blocking call, on the handler pool where blocking is allowed.
  return EquipmentScannedAnswer(devices::GetEquipmentDocumentation(*partItemId));
}

}  // namespace routes::equipment
