#pragma once

#include <string>

#include "accounts/loginfailures.hpp"
#include "base/clock.hpp"
#include "base/globals.hpp"
#include "logs/activitylog.hpp"
#include "platform/http/http.hpp"
#include "platform/metrics/metrics.hpp"
#include "realtime/delivery.hpp"
#include "realtime/presence.hpp"
#include "routes/user/keyedlocks.hpp"
#include "store/usersrepository.hpp"

// The HTTP handlers of dashboard users: login, logout, signing out one of the own sessions from
// another device, and the avatar upload. Everything else a user does goes over the WebSocket.
namespace routes::user {

class UserRoutes {
 public:
  UserRoutes(store::UsersRepository& users, const realtime::Delivery& delivery, const realtime::Presence& presence,
             const logs::ActivityLog& log, const base::Clock& clock, std::string avatarFolder,
             accounts::LoginFailures& loginFailures, metrics::Metrics& metrics)
      : users_(users),
        delivery_(delivery),
        presence_(presence),
        log_(log),
        clock_(clock),
        avatarFolder_(std::move(avatarFolder)),
        loginFailures_(loginFailures),
        metrics_(metrics) {}

  // POST /v1/user/auth/login: a new session for a user name and a Base64 password; 429 while the
  // username is locked out for the caller's address after too many failures. Every attempt is
  // counted by its outcome.
  http::Response Login(http::Request& request) const;
  // DELETE /v1/user/auth/logout: ends the calling session and closes its dashboards.
  http::Response Logout(http::Request& request) const;
  // DELETE /v1/user/session/:idForDeletion: ends one of the caller's sessions by its deletion handle.
  http::Response SignOutSession(http::Request& request) const;
  // POST /v1/user/avatar: a new avatar picture from the multipart form field "file". One user's
  // uploads replace the picture one at a time, so each removes the file of the one before.
  http::Response UpdateAvatar(http::Request& request) const;

 private:
  http::Response attemptLogin(http::Request& request) const;

  store::UsersRepository& users_;
  const realtime::Delivery& delivery_;
  const realtime::Presence& presence_;
  const logs::ActivityLog& log_;
  const base::Clock& clock_;
  const std::string avatarFolder_;
  accounts::LoginFailures& loginFailures_;
  metrics::Metrics& metrics_;
  mutable KeyedLocks avatarChanges_{base::AvatarChangeWait};  // by user id
};

}  // namespace routes::user
