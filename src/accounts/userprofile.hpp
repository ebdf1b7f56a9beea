#pragma once

#include <boost/json/object.hpp>
#include <string>

#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "store/usersrepository.hpp"

namespace accounts {

struct ProfileDecision;

// A user's own account: username, e-mail address and password.
class Profile {
 public:
  Profile(store::UsersRepository& users, const realtime::Delivery& delivery, const logs::ActivityLog& log,
          const base::Clock& clock)
      : users_(users), delivery_(delivery), log_(log), clock_(clock) {}

  // Command 6: the sender changes their own username, e-mail address and/or password. userId and
  // sessionId (stored form) are the connection's; changes is the body's "changes" object.
  void Update(const std::string& userId, const std::string& sessionId, const boost::json::object& changes) const;

 private:
  bool isAvailable(const store::Outcome<bool>& taken) const;
  bool isCurrentPassword(const std::string& userId, std::string_view password) const;
  void writeUser(const std::string& userId, const ProfileDecision& decision) const;

  store::UsersRepository& users_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& log_;
  const base::Clock& clock_;
};

}  // namespace accounts
