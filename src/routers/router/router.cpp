#include "routers/router/router.hpp"

namespace routers {

void SetupRoutes(http::Router& router) {
  // The API endpoints join here as they are built; until then only the public folder is served.
  (void)router;
}

}  // namespace routers
