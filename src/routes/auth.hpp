#pragma once

#include <optional>
#include <string>

#include "platform/http/http.hpp"

// The three authentication steps in front of protected handlers (http::Middleware). Each either
// refuses with 401 "Unauthorized" or stores who is calling in Request::locals.
namespace routes {

// Request-local names.
inline const std::string LocalUserId = "userId";
inline const std::string LocalSessionId = "sessionId";  // the stored form of the session id (its digest)
inline const std::string LocalScannerId = "scannerId";
inline const std::string LocalUsedByUserId = "usedByUserId";

// A dashboard user's session token in "X-Authorization": sets "userId" and "sessionId".
std::optional<http::Response> userSessionValidation(http::Request& request);

// A scanner's session token in "X-Authorization": sets "scannerId" and "usedByUserId".
std::optional<http::Response> scannerSessionValidation(http::Request& request);

// An API key in "X-Api-Key": counts the use, tells the owner's dashboards, logs it and sets
// "userId" to the owner. The use counts even when the handler then refuses the request.
std::optional<http::Response> userApikeyTokenValidation(http::Request& request);

}  // namespace routes
