/*
 * Builds a complete hub::CommandTable for tests. The inherited parts are constructed first, the
 * account and device services are then bound to them, and the table is filled last with the
 * workflow, account and device commands, in that order.
 */
#pragma once

#include <vector>

#include "hub/accountcommands.hpp"
#include "hub/commandtable.hpp"
#include "hub/devicecommands.hpp"
#include "hub/workflowcommands.hpp"
#include "support/unopenedparts.hpp"

namespace hubtest {

// The command table the server serves, built from the three areas as the application builds it.
struct ServedCommands : unopenedtest::UnopenedParts {
  accounts::Profile profile{users, delivery, log, clock};
  accounts::RoleAdministration roleAdministration{roles, permissionCatalogue, delivery, log, clock};
  accounts::UserAdministration userAdministration{users, scanners, permissions, delivery, log, clock, "avatars/"};
  accounts::ApiKeys apiKeyAdministration{apiKeys, delivery, log, clock};
  devices::Scanners scannerUse{scanners, delivery, log};
  // Members are initialised in the order of their declaration, so the table must stay below the
  // services that its initialiser hands to the command builders.
  hub::CommandTable table{[this] {
    std::vector<hub::Command> commands = hub::WorkflowCommands(workflows);
    for (auto& command : hub::AccountCommands(profile, roleAdministration, userAdministration, apiKeyAdministration))
      commands.push_back(std::move(command));
    for (auto& command : hub::DeviceCommands(scannerUse)) commands.push_back(std::move(command));
    return commands;
  }()};
};

}  // namespace hubtest
