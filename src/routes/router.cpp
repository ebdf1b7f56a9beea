/*
 * Builds the handler groups from the shared dependencies and binds each path to its method and to
 * the middleware that must run before it. The groups are local to the setup, and the bound
 * handlers keep them alive afterwards. A handler that reads the caller relies on its route naming
 * the matching middleware.
 */
#include "routes/router.hpp"

#include <memory>

#include "routes/auth.hpp"
#include "routes/equipment/equipment.hpp"
#include "routes/grouptask/grouptask.hpp"
#include "routes/health/health.hpp"
#include "routes/logreader/logreader.hpp"
#include "routes/scanner/scanner.hpp"
#include "routes/scrape/scrape.hpp"
#include "routes/user/user.hpp"

namespace routes {

namespace {

// A handler or middleware calling the method on the group, which the router then keeps alive.
template <class Group, class Result>
auto bound(const std::shared_ptr<const Group>& group, Result (Group::*method)(http::Request&) const) {
  // The shared pointer is captured by value: the group lives as long as some handler made from it,
  // though SetupRoutes has long returned.
  return [group, method](http::Request& request) { return (*group.*method)(request); };
}

}  // namespace

void SetupRoutes(http::Router& router, const RouteDependencies& use) {
  auto auth =
      std::make_shared<const Authentication>(use.users, use.scanners, use.apiKeys, use.delivery, use.log, use.clock);
  auto user = std::make_shared<const user::UserRoutes>(use.users, use.delivery, use.presence, use.log, use.clock,
                                                       use.avatarFolder, use.loginFailures, use.metrics);
  // The scan size limit is left out here, so the default base::MaxScanResultBytes applies.
  auto scanner = std::make_shared<const scanner::ScannerRoutes>(use.scanners, use.delivery, use.log, use.clock);
  auto logReader = std::make_shared<const logreader::LogReader>(use.permissions, use.log);
  auto equipment = std::make_shared<const equipment::EquipmentRoutes>(use.equipment, use.inventory);
  // All four steps share the one Authentication object.
  const http::Middleware userSession = bound(auth, &Authentication::UserSession);
  const http::Middleware scannerSession = bound(auth, &Authentication::ScannerSession);
  const http::Middleware apiKey = bound(auth, &Authentication::ApiKey);
  const http::Middleware userSessionOrApiKey = bound(auth, &Authentication::UserSessionOrApiKey);

  // No session is asked for here, since logging in is how a user gets one.
  router.Add("POST", "/v1/user/auth/login", {}, bound(user, &user::UserRoutes::Login));
  router.Add("DELETE", "/v1/user/auth/logout", {userSession}, bound(user, &user::UserRoutes::Logout));
  router.Add("DELETE", "/v1/user/session/:idForDeletion", {userSession},
             bound(user, &user::UserRoutes::SignOutSession));
  router.Add("POST", "/v1/user/avatar", {userSession}, bound(user, &user::UserRoutes::UpdateAvatar));
  // A device has no token until this call has answered with one, so only the other two scanner
  // routes can ask for it.
  router.Add("POST", "/v1/scanner/", {}, bound(scanner, &scanner::ScannerRoutes::AddScanner));
  router.Add("POST", "/v1/scanner/scan", {scannerSession}, bound(scanner, &scanner::ScannerRoutes::ScanResult));
  router.Add("DELETE", "/v1/scanner/", {scannerSession}, bound(scanner, &scanner::ScannerRoutes::DeleteScanner));
  router.Add("GET", "/v1/log/", {userSession}, bound(logReader, &logreader::LogReader::GetSystemLog));
  // StartGroupTask needs the key's owner in the calling user, so a plain user session is not
  // accepted here.
  router.Add("POST", "/v1/grouptasks/start", {apiKey},
             grouptask::StartGroupTaskHandler(use.permissions, use.categoryGroups, use.runner));
  // Reading is open to a session as well as to a key; the handler itself then checks the category.
  router.Add("GET", "/v1/grouptasks/:id", {userSessionOrApiKey},
             grouptask::GetGroupTaskHandler(use.permissions, use.groupTasks));
  router.Add("POST", "/v1/equipment/scanned", {}, bound(equipment, &equipment::EquipmentRoutes::EquipmentScanned));
  router.Add("GET", "/healthz", {}, health::Healthz);
  router.Add("GET", "/readyz", {}, health::ReadyzHandler(use.database));
  // The token is dereferenced only inside this test; without one the path is not installed at all.
  if (use.metricsToken) {
    router.Add("GET", "/metrics", {}, scrape::MetricsHandler(*use.metricsToken, use.metrics, use.sampleMetrics));
  }
}

}  // namespace routes
