#pragma once

#include <vector>

#include "devices/scanners.hpp"
#include "hub/command.hpp"

namespace hub {

// The dashboard commands of the devices area: taking scanners into use and releasing them.
// The rows keep a reference to the scanners.
std::vector<Command> DeviceCommands(const devices::Scanners& scanners);

}  // namespace hub
