#pragma once

#include <chrono>

#include "realtime/registry.hpp"

namespace realtime {

// For the server's stop: sends close code 1001 to every registered dashboard, and to any that
// registers meanwhile, until the registry is empty or limit has passed; true when none is left.
// The hub removes a dashboard once its close handshake is over, so it must still be running.
bool CloseEveryDashboard(const Registry& registry, std::chrono::milliseconds limit);

}  // namespace realtime
