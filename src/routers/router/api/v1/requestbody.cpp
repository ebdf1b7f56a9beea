/*
 * Turns a body that could not be decoded or did not pass validation into a logged 400 answer; the
 * parse error is also sent to the client, while validation failures go to the log only.
 */
#include "routers/router/api/v1/requestbody.hpp"

#include <spdlog/spdlog.h>

#include "modules/utils/utils.hpp"

namespace routers {

http::Response BodyParseFailure(const std::string& error) {
  spdlog::error("Failed to parse body, err: {}", error);
  return http::Response::Json(400, utils::MarshalJson(boost::json::value(error)));
}

http::Response BodyValidationFailure(const std::vector<utils::ErrorResponse>& failures) {
  spdlog::error("Failed to validate body, err: {}", utils::MarshalJson(failures));
  return http::Response::Status(400);
}

}  // namespace routers
