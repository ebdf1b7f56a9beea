#pragma once

#include <optional>
#include <string>

#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "platform/http/http.hpp"
#include "realtime/delivery.hpp"
#include "store/apikeysrepository.hpp"
#include "store/scannersrepository.hpp"
#include "store/usersrepository.hpp"

// The authentication steps in front of protected handlers (http::Middleware). Each either
// refuses with 401 "Unauthorized" or stores who is calling (routes/caller.hpp) in the request.
namespace routes {

class Authentication {
 public:
  Authentication(store::UsersRepository& users, store::ScannersRepository& scanners, store::ApiKeysRepository& apiKeys,
                 const realtime::Delivery& delivery, const logs::ActivityLog& log, const base::Clock& clock)
      : users_(users), scanners_(scanners), apiKeys_(apiKeys), delivery_(delivery), log_(log), clock_(clock) {}

  // A dashboard user's session token in "X-Authorization" that has not expired: a CallingUser.
  std::optional<http::Response> UserSession(http::Request& request) const;
  // A scanner's session token in "X-Authorization": a CallingScanner.
  std::optional<http::Response> ScannerSession(http::Request& request) const;
  // An API key in "X-Api-Key": counts the use, tells the owner's dashboards, logs it and stores
  // the owner as a CallingUser without session. The use counts even when the handler then
  // refuses the request.
  std::optional<http::Response> ApiKey(http::Request& request) const;
  // ApiKey when the request carries "X-Api-Key", UserSession otherwise.
  std::optional<http::Response> UserSessionOrApiKey(http::Request& request) const;

 private:
  store::UsersRepository& users_;
  store::ScannersRepository& scanners_;
  store::ApiKeysRepository& apiKeys_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& log_;
  const base::Clock& clock_;
};

}  // namespace routes
