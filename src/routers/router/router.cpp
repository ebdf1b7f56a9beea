/*
 * Binds HTTP methods and paths to the authentication steps in front of them and the handlers that
 * answer. The choice of step fixes which request locals a handler finds: the session step gives
 * user and session ids, the scanner step the scanner's id and its user, the key step the owner's
 * id alone.
 */
#include "routers/router/router.hpp"

#include "routers/router/api/v1/equipment/equipment.hpp"
#include "routers/router/api/v1/grouptask/grouptask.hpp"
#include "routers/router/api/v1/logger/logger.hpp"
#include "routers/router/api/v1/mrscanner/mrscanner.hpp"
#include "routers/router/api/v1/user/user.hpp"
#include "routers/router/auth.hpp"

namespace routers {

void SetupRoutes(http::Router& router) {
  // Login needs no step in front, as this is where a session token is first handed out.
  router.Add("POST", "/v1/user/auth/login", {}, user::UserLogin);
  router.Add("DELETE", "/v1/user/auth/logout", {userSessionValidation}, user::UserLogout);
  // The name after the colon must stay the same as the key that SignOutSession looks up in the
  // path parameters.
  router.Add("DELETE", "/v1/user/session/:idForDeletion", {userSessionValidation}, user::SignOutSession);
  router.Add("POST", "/v1/user/avatar", {userSessionValidation}, user::UpdateAvatar);
  router.Add("POST", "/v1/scanner/", {}, mrscanner::AddScanner);
  router.Add("POST", "/v1/scanner/scan", {scannerSessionValidation}, mrscanner::ScanResult);
  router.Add("DELETE", "/v1/scanner/", {scannerSessionValidation}, mrscanner::DeleteScanner);
  router.Add("GET", "/v1/log/", {userSessionValidation}, logger::GetSystemLog);
  router.Add("POST", "/v1/grouptasks/start", {userApikeyTokenValidation}, grouptask::StartGroupTask);
  router.Add("POST", "/v1/equipment/scanned", {}, equipment::EquipmentScanned);
}

}  // namespace routers
