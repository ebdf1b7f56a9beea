#pragma once

#include <vector>

#include "hub/command.hpp"
#include "workflows/workflows.hpp"

namespace hub {

// The dashboard commands of the workflows area: starting and driving group tasks, reloads and
// installs, each bound to the area's objects.
std::vector<Command> WorkflowCommands(workflows::Workflows& workflows);

}  // namespace hub
