#pragma once

#include "accounts/permissions.hpp"
#include "accounts/systempermissions.hpp"
#include "workflows/workflows.hpp"

namespace unopenedtest {

// The parts the command table and the route table are built on, as the application builds them.
// Nothing here is opened: the database, folders and logs are only touched when a command or a
// route runs.
struct UnopenedParts {
  store::Database unopened;
  store::UsersRepository users{unopened};
  store::RolesRepository roles{unopened};
  store::ScannersRepository scanners{unopened};
  store::ApiKeysRepository apiKeys{unopened};
  realtime::Registry registry;
  realtime::Delivery delivery{registry, users, roles};
  base::SystemClock clock;
  logs::Catalogues catalogues;
  logs::ActivityLog log{{}, catalogues, clock};
  accounts::Permissions permissions{users, roles};
  accounts::PermissionCatalogue permissionCatalogue{roles, users, clock};
  settings::FolderPaths folders;
  metrics::Metrics metrics;
  workflows::Workflows workflows{unopened, folders, delivery, permissionCatalogue, log, clock, metrics};
};

}  // namespace unopenedtest
