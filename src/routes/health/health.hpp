#pragma once

#include "platform/http/http.hpp"
#include "store/database.hpp"

// What a supervisor or load balancer asks without credentials. Neither answer is written to an
// activity log.
namespace routes::health {

// GET /healthz: 200 "OK" whenever the process serves requests at all.
http::Response Healthz(http::Request& request);

// GET /readyz: 200 "OK" when the database answers within its time limit, else 503.
http::Handler ReadyzHandler(store::Database& database);

}  // namespace routes::health
