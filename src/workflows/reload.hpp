#pragma once

#include <string>

#include "accounts/systempermissions.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/definitions.hpp"

namespace workflows {

// Reloading one category's group definitions while the server runs.
class Reload {
 public:
  Reload(const GroupsFolder& groupsFolder, CategoryGroups& categoryGroups, const realtime::Delivery& delivery,
         const accounts::PermissionCatalogue& catalogue, const logs::ActivityLog& activityLog)
      : groupsFolder_(groupsFolder),
        categoryGroups_(categoryGroups),
        delivery_(delivery),
        catalogue_(catalogue),
        activityLog_(activityLog) {}

  // Those who see the category hear first that its groups are about to change (command 28). Then
  // the cache's entry for the category is replaced with the groups on disk now and every
  // dashboard is told (command 8); when no group of the category is left, its permissions are
  // taken from every role and the dashboards are told what was removed. Entry 1 names the user.
  // Runs on the hub thread.
  void ReloadCategory(const std::string& userId, const std::string& category) const;

 private:
  void reload(const std::string& category) const;

  const GroupsFolder& groupsFolder_;
  CategoryGroups& categoryGroups_;
  const realtime::Delivery& delivery_;
  const accounts::PermissionCatalogue& catalogue_;
  const logs::ActivityLog& activityLog_;
};

}  // namespace workflows
