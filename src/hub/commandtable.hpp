#pragma once

#include "hub/command.hpp"

namespace hub {

// The command the hub serves under this number; none for numbers it does not serve.
const Command* FindCommand(int64_t cmd);

}  // namespace hub
