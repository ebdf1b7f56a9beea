/*
 * Finds a command row by scanning for its number; the returned pointer refers into the table and
 * must not outlive it.
 */
#include "hub/commandtable.hpp"

#include <algorithm>

namespace hub {

const Command* CommandTable::Find(int64_t cmd) const {
  auto found = std::ranges::find_if(commands_, [&](const Command& command) { return int64_t(command.cmd) == cmd; });
  return found == commands_.end() ? nullptr : &*found;
}

}  // namespace hub
