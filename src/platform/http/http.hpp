#pragma once

// The HTTP layer as the modules above it see it: requests and responses, the router and the
// server. Nothing here exposes the network libraries underneath.
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"
#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
