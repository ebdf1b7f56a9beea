#pragma once

#include <any>
#include <optional>
#include <string>

#include "records/user.hpp"

#include "platform/http/http.hpp"

// Who is calling a protected route, as its authentication step found it (Request::context).
namespace routes {

struct CallingUser {
  std::string userId;
  std::string sessionId;  // the stored form of the session id (its digest); empty for an API key
  // For an API key, the owner's row as the key's lookup read it (Id, RoleId, Deactivated), for the
  // route's permission check; empty for a session and for a key whose owner is gone.
  std::optional<records::User> keyOwner;
};

struct CallingScanner {
  std::string scannerId;
  std::string usedByUserId;  // empty when nobody has the scanner in use
};

// The caller the route's authentication step stored; a route without that step throws.
template <class Caller>
const Caller& CallerOf(const http::Request& request) {
  return std::any_cast<const Caller&>(request.context);
}

}  // namespace routes
