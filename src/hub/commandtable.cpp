#include "hub/commandtable.hpp"

#include <algorithm>

#include "hub/accountcommands.hpp"
#include "hub/devicecommands.hpp"
#include "hub/workflowcommands.hpp"

namespace hub {

const Command* CommandTable::Find(int64_t cmd) const {
  auto found = std::ranges::find_if(commands_, [&](const Command& command) { return int64_t(command.cmd) == cmd; });
  return found == commands_.end() ? nullptr : &*found;
}

const CommandTable& ProcessCommandTable() {
  static const CommandTable table = [] {
    std::vector<Command> commands = WorkflowCommands(workflows::ProcessWorkflows());
    for (auto* area : {AccountCommands, DeviceCommands})
      for (Command& command : area()) commands.push_back(std::move(command));
    return CommandTable(std::move(commands));
  }();
  return table;
}

}  // namespace hub
