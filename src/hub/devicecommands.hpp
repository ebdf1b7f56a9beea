#pragma once

#include <vector>

#include "hub/command.hpp"

namespace hub {

// The dashboard commands of the devices area: taking scanners into use and releasing them.
std::vector<Command> DeviceCommands();

}  // namespace hub
