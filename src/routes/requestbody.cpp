/*
 * Both refusals log the details and answer 400, but only a parse failure sends its text back;
 * validation failures stay in the server's log.
 */
#include "routes/requestbody.hpp"

#include <spdlog/spdlog.h>

#include "base/utils.hpp"

namespace routes {

http::Response BodyParseFailure(const std::string& error) {
  spdlog::error("Failed to parse body, err: {}", error);
  return http::Response::Json(400, base::MarshalJson(boost::json::value(error)));
}

http::Response BodyValidationFailure(const std::vector<base::ErrorResponse>& failures) {
  spdlog::error("Failed to validate body, err: {}", base::MarshalJson(failures));
  return http::Response::Status(400);
}

}  // namespace routes
