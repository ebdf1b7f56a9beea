#include "routers/router/router.hpp"

#include "routers/router/api/v1/user/user.hpp"
#include "routers/router/auth.hpp"

namespace routers {

void SetupRoutes(http::Router& router) {
  router.Add("POST", "/v1/user/auth/login", {}, user::UserLogin);
  router.Add("DELETE", "/v1/user/auth/logout", {userSessionValidation}, user::UserLogout);
  router.Add("DELETE", "/v1/user/session/:idForDeletion", {userSessionValidation}, user::SignOutSession);
  router.Add("POST", "/v1/user/avatar", {userSessionValidation}, user::UpdateAvatar);
}

}  // namespace routers
