#pragma once

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace http {

// Requests from any origin are allowed for the methods GET, POST, HEAD, PUT, DELETE and PATCH
// with whatever headers the preflight asks for; credentials are not allowed and no maximum age
// is sent.

// An OPTIONS request carrying "Access-Control-Request-Method".
bool IsPreflight(const Request& request);

// The 204 answer to a preflight request.
Response AnswerPreflight(const Request& request);

// Adds "Access-Control-Allow-Origin: *"; every response gets it.
void AllowAnyOrigin(Response& response);

}  // namespace http
