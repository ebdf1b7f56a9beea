#pragma once

#include <vector>

#include "hub/command.hpp"

namespace hub {

// The dashboard commands of the workflows area: starting and driving group tasks, reloads and installs.
std::vector<Command> WorkflowCommands();

}  // namespace hub
