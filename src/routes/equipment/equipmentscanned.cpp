#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "base/utils.hpp"
#include "base/validator.hpp"
#include "platform/http/body.hpp"
#include "records/api.hpp"
#include "routes/equipment/equipment.hpp"

namespace routes::equipment {

http::Response EquipmentScannedAnswer(const devices::PartLookup& lookup) {
  if (lookup.busy) return http::Response::Status(503);
  if (!lookup.name) return http::Response::Status(200);
  return http::Response::Json(200, base::MarshalJson(boost::json::object{{"Name", *lookup.name}}));
}

http::Response EquipmentRoutes::EquipmentScanned(http::Request& request) const {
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

  // Without a part item id (no such row, or the read failed) the inventory is not asked.
  auto partItemId = equipment_.PartItemIdOf(body.Id);
  if (!partItemId.LogFailure("Failed to read equipment") || !*partItemId) return EquipmentScannedAnswer({});
  // A blocking call, on the handler pool where blocking is allowed; the lookup limit keeps a
  // hung service from taking all of the pool.
  return EquipmentScannedAnswer(inventory_.PartName(**partItemId));
}

}  // namespace routes::equipment
