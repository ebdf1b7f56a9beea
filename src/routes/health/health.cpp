/*
 * Liveness answers 200 without touching the database; readiness asks it on each request and turns
 * a no into 503.
 */
#include "routes/health/health.hpp"

#include "store/readiness.hpp"

namespace routes::health {

http::Response Healthz(http::Request&) { return http::Response::Status(200); }

http::Handler ReadyzHandler(store::Database& database) {
  return [&database](http::Request&) { return http::Response::Status(store::DatabaseAnswers(database) ? 200 : 503); };
}

}  // namespace routes::health
