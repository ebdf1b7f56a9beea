#pragma once

#include <functional>
#include <optional>
#include <string>

#include "accounts/loginfailures.hpp"
#include "accounts/permissions.hpp"
#include "base/clock.hpp"
#include "devices/inventory.hpp"
#include "logs/activitylog.hpp"
#include "platform/http/http.hpp"
#include "platform/metrics/exposition.hpp"
#include "platform/metrics/metrics.hpp"
#include "realtime/delivery.hpp"
#include "realtime/presence.hpp"
#include "store/apikeysrepository.hpp"
#include "store/database.hpp"
#include "store/equipmentrepository.hpp"
#include "store/grouptasksrepository.hpp"
#include "store/scannersrepository.hpp"
#include "store/usersrepository.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/runner.hpp"

namespace routes {

// What the route handlers and their authentication steps use; everything must outlive the router.
struct RouteDependencies {
  store::Database& database;
  store::UsersRepository& users;
  store::ScannersRepository& scanners;
  store::ApiKeysRepository& apiKeys;
  store::EquipmentRepository& equipment;
  store::GroupTasksRepository& groupTasks;
  const realtime::Delivery& delivery;
  const realtime::Presence& presence;
  const accounts::Permissions& permissions;
  const devices::Inventory& inventory;
  const workflows::CategoryGroups& categoryGroups;
  workflows::Runner& runner;
  const logs::ActivityLog& log;
  const base::Clock& clock;
  std::string avatarFolder;  // the public folder's "avatars/", with its trailing "/"
  accounts::LoginFailures& loginFailures;
  metrics::Metrics& metrics;
  std::optional<std::string> metricsToken;  // none: no /metrics route
  std::function<metrics::Sampled()> sampleMetrics;
};

// Installs the HTTP API under "/v1" in its documented order, then the health and readiness probes
// and, with a token, the metrics. The public folder is served by the server itself after every route.
void SetupRoutes(http::Router& router, const RouteDependencies& use);

}  // namespace routes
