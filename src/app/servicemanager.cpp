#include "app/servicemanager.hpp"

#include <spdlog/spdlog.h>
#include <systemd/sd-daemon.h>

#include <cstring>

namespace app {

namespace {

// A manager that cannot be told is no reason to stop serving: the failure is only logged.
void notify(const char* state) {
  if (int result = sd_notify(0, state); result < 0)
    spdlog::warn("Failed to notify the service manager of {}: {}", state, std::strerror(-result));
}

}  // namespace

void NotifyReady() { notify("READY=1"); }

void NotifyStopping() { notify("STOPPING=1"); }

}  // namespace app
