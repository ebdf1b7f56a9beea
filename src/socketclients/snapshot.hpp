#pragma once

#include <boost/json/value.hpp>
#include <string>

namespace socketclients {

// The whole initial state of a dashboard (the body of command 1) for this user, with its exact
// field order and its rules for null and [] lists.
boost::json::value BuildInitUserSocketConnection(const std::string& userId);

}  // namespace socketclients
