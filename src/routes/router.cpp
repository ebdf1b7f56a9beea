#include "routes/router.hpp"

#include "routes/auth.hpp"
#include "routes/equipment/equipment.hpp"
#include "routes/grouptask/grouptask.hpp"
#include "routes/logreader/logger.hpp"
#include "routes/scanner/mrscanner.hpp"
#include "routes/user/user.hpp"
#include "workflows/workflows.hpp"

namespace routes {

void SetupRoutes(http::Router& router) {
  router.Add("POST", "/v1/user/auth/login", {}, user::UserLogin);
  router.Add("DELETE", "/v1/user/auth/logout", {userSessionValidation}, user::UserLogout);
  router.Add("DELETE", "/v1/user/session/:idForDeletion", {userSessionValidation}, user::SignOutSession);
  router.Add("POST", "/v1/user/avatar", {userSessionValidation}, user::UpdateAvatar);
  router.Add("POST", "/v1/scanner/", {}, scanner::AddScanner);
  router.Add("POST", "/v1/scanner/scan", {scannerSessionValidation}, scanner::ScanResult);
  router.Add("DELETE", "/v1/scanner/", {scannerSessionValidation}, scanner::DeleteScanner);
  router.Add("GET", "/v1/log/", {userSessionValidation}, logreader::GetSystemLog);
  router.Add(
      "POST", "/v1/grouptasks/start", {userApikeyTokenValidation},
      grouptask::StartGroupTaskHandler(accounts::ProcessPermissions(), workflows::ProcessWorkflows().categoryGroups,
                                       workflows::ProcessWorkflows().runner));
  router.Add("POST", "/v1/equipment/scanned", {}, equipment::EquipmentScanned);
}

}  // namespace routes
