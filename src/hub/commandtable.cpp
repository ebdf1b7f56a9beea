#include "hub/commandtable.hpp"

#include <algorithm>

#include "accounts/processaccounts.hpp"
#include "devices/processdevices.hpp"
#include "hub/accountcommands.hpp"
#include "hub/devicecommands.hpp"
#include "hub/workflowcommands.hpp"
#include "workflows/workflows.hpp"

namespace hub {

const Command* CommandTable::Find(int64_t cmd) const {
  auto found = std::ranges::find_if(commands_, [&](const Command& command) { return int64_t(command.cmd) == cmd; });
  return found == commands_.end() ? nullptr : &*found;
}

const CommandTable& ProcessCommandTable() {
  static const CommandTable table = [] {
    std::vector<Command> commands = WorkflowCommands(workflows::ProcessWorkflows());
    const auto& account = accounts::ProcessAccounts();
    for (const auto& area : {AccountCommands(account.profile, account.roleAdministration, account.userAdministration,
                                             account.apiKeyAdministration),
                             DeviceCommands(devices::ProcessDevices().scanners)})
      commands.insert(commands.end(), area.begin(), area.end());
    return CommandTable(std::move(commands));
  }();
  return table;
}

}  // namespace hub
