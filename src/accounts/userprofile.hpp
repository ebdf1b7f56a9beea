#pragma once

#include <boost/json/object.hpp>
#include <string>

namespace accounts {

// Command 6: the sender changes their own username, e-mail address and/or password. userId and
// sessionId (stored form) are the connection's; changes is the body's "changes" object.
void UpdateUserProfile(const std::string& userId, const std::string& sessionId, const boost::json::object& changes);

}  // namespace accounts
