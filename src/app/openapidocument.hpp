#pragma once

#include <string_view>

namespace app {

// The OpenAPI document of this server's HTTP API (docs/api/openapi.yaml), built into the binary
// so that what docker mode publishes always describes the running version.
std::string_view OpenApiDocument();

}  // namespace app
