#pragma once

#include <vector>

#include "realtime/socket.hpp"
#include "records/user.hpp"

namespace hub {

// A registering user's own row and sessions, read once for both the initial state and the
// presence messages that announce the dashboard.
struct UserRows {
  records::User user;  // empty when the user is missing or the read failed (logged)
  std::vector<realtime::UserSessionSocket> sessions;
};

}  // namespace hub
