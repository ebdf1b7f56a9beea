#pragma once

#include <memory>
#include <string>

#include "accounts/allusers.hpp"
#include "accounts/apikeys.hpp"
#include "accounts/loginfailures.hpp"
#include "accounts/permissions.hpp"
#include "accounts/roles.hpp"
#include "accounts/systempermissions.hpp"
#include "accounts/userprofile.hpp"
#include "app/retention.hpp"
#include "base/clock.hpp"
#include "devices/inventory.hpp"
#include "devices/scanners.hpp"
#include "hub/commandtable.hpp"
#include "hub/hub.hpp"
#include "hub/snapshot.hpp"
#include "logs/activitylog.hpp"
#include "logs/catalogues.hpp"
#include "platform/http/server.hpp"
#include "platform/metrics/exposition.hpp"
#include "platform/metrics/metrics.hpp"
#include "realtime/delivery.hpp"
#include "realtime/presence.hpp"
#include "realtime/registry.hpp"
#include "settings/settings.hpp"
#include "store/apikeysrepository.hpp"
#include "store/database.hpp"
#include "store/equipmentrepository.hpp"
#include "store/rolesrepository.hpp"
#include "store/scannersrepository.hpp"
#include "store/usersrepository.hpp"
#include "workflows/steplocks.hpp"
#include "workflows/workflows.hpp"

namespace app {

// The whole server: owns every part, built in this order and destroyed in the reverse one. Each
// part is handed what it uses by reference. Nothing is opened, read or started before Run.
class Application {
 public:
  explicit Application(settings::Settings settings);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The start-up sequence (folders, catalogues, definitions, database, master role), then serves
  // until SIGTERM or SIGINT and stops in order. The process's exit status: 0 after such a stop,
  // 1 when it cannot listen.
  int Run();

 private:
  void prepare();
  // No new connections, every dashboard closed with 1001, the runs ended, then stopParts.
  void stopServing();
  // Stops the parts that run, in the reverse order of their start.
  void stopParts();
  metrics::Sampled sampleMetrics() const;

  const settings::Settings settings_;
  const base::SystemClock clock_;
  metrics::Metrics metrics_;
  store::Database database_;
  logs::Catalogues catalogues_;
  const logs::ActivityLog activityLog_;

  store::UsersRepository users_;
  store::RolesRepository roles_;
  store::ScannersRepository scanners_;
  store::ApiKeysRepository apiKeys_;
  store::EquipmentRepository equipment_;

  realtime::Registry registry_;
  const realtime::Delivery delivery_;
  const realtime::Presence presence_;
  const accounts::Permissions permissions_;
  const accounts::PermissionCatalogue permissionCatalogue_;

  const accounts::Profile profile_;
  const accounts::RoleAdministration roleAdministration_;
  const accounts::UserAdministration userAdministration_;
  const accounts::ApiKeys apiKeyAdministration_;
  const devices::Scanners scannerUse_;
  const devices::Inventory inventory_;
  accounts::LoginFailures loginFailures_;
  workflows::Workflows workflows_;

  const hub::Snapshot snapshot_;
  const hub::CommandTable commands_;
  hub::Hub hub_;
  http::Server server_;
  workflows::StepLockTicker stepLockTicker_;
  Retention retention_;
};

}  // namespace app
