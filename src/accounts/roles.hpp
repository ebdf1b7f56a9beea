#pragma once

#include <boost/json/object.hpp>
#include <optional>
#include <string>

#include "accounts/systempermissions.hpp"
#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "records/roles.hpp"
#include "store/rolesrepository.hpp"

namespace accounts {

// The roles administration: create, edit, reorder and delete roles. userId is the acting user
// (the connection's); bodies that are echoed to the dashboards are written as they are given, so
// the caller hands them over with their keys in ascending byte order.
class RoleAdministration {
 public:
  RoleAdministration(store::RolesRepository& roles, const PermissionCatalogue& catalogue,
                     const realtime::Delivery& delivery, const logs::ActivityLog& log, const base::Clock& clock)
      : roles_(roles), catalogue_(catalogue), delivery_(delivery), log_(log), clock_(clock) {}

  // Command 7: a role without permissions at the end of the role list.
  void Create(const std::string& userId) const;
  // Command 8: body {"RoleId", "Changes"}, checked here. sessionId (stored form) is the sender's.
  void Update(const std::string& userId, const std::string& sessionId, const boost::json::object& body) const;
  // Command 9: body with "RoleId" a string and "Direction" a number.
  void Move(const std::string& userId, const boost::json::object& body) const;
  // Command 10: body with "RoleId" a string. Users of the role keep its id and so hold no permission.
  void Delete(const std::string& userId, const boost::json::object& body) const;

 private:
  std::optional<records::Role> findRole(const std::string& roleId, std::string& error) const;
  bool isDisplayNameAvailable(const std::string& displayName) const;

  store::RolesRepository& roles_;
  const PermissionCatalogue& catalogue_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& log_;
  const base::Clock& clock_;
};

}  // namespace accounts
