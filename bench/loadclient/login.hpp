#pragma once
// Signing in through the server's login endpoint.
#include <string>

#include "options.hpp"

namespace loadclient {

// The body of a login request with this username and password.
std::string login_body(const std::string& username, const std::string& password);

// The session token of a login with this username and password; throws when the server refuses.
std::string log_in(const Endpoint& server, const std::string& username, const std::string& password);

}  // namespace loadclient
