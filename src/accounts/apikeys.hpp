#pragma once

#include <string>

#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "store/apikeysrepository.hpp"

namespace accounts {

// A user's personal API keys for outside scripts. Only the key's digest is stored; the token
// itself reaches its owner once, when the key is created.
class ApiKeys {
 public:
  ApiKeys(store::ApiKeysRepository& keys, const realtime::Delivery& delivery, const logs::ActivityLog& log,
          const base::Clock& clock)
      : keys_(keys), delivery_(delivery), log_(log), clock_(clock) {}

  // Command 19: a new key of the user; every open dashboard of the user receives it with its token.
  void Create(const std::string& userId, const std::string& name) const;
  // Command 20: deletes the key only when it is the user's own; the user's dashboards are told
  // that the id is gone either way.
  void Delete(const std::string& userId, const std::string& keyId) const;

 private:
  store::ApiKeysRepository& keys_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& log_;
  const base::Clock& clock_;
};

}  // namespace accounts
