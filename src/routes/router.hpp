#pragma once

#include "platform/http/http.hpp"

namespace routes {

// Installs the HTTP API under "/v1" in its documented order. The public folder is served by the
// server itself after every route.
void SetupRoutes(http::Router& router);

}  // namespace routes
