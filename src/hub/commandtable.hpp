#pragma once

#include <cstdint>
#include <vector>

#include "hub/command.hpp"

namespace hub {

// The commands the hub serves, one row per command number.
class CommandTable {
 public:
  explicit CommandTable(std::vector<Command> commands) : commands_(std::move(commands)) {}
  // The command the hub serves under this number; none for numbers it does not serve.
  const Command* Find(int64_t cmd) const;

 private:
  std::vector<Command> commands_;
};

}  // namespace hub
