#pragma once

#include <any>
#include <string>

#include "platform/http/http.hpp"

// Who is calling a protected route, as its authentication step found it (Request::context).
namespace routes {

struct CallingUser {
  std::string userId;
  std::string sessionId;  // the stored form of the session id (its digest); empty for an API key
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
