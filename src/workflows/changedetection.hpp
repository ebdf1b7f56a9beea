#pragma once

#include <string>

#include "accounts/systempermissions.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/definitions.hpp"

namespace workflows {

// Following whole categories that were added to or removed from the groups folder.
class ChangeDetection {
 public:
  ChangeDetection(const GroupsFolder& groupsFolder, CategoryGroups& categoryGroups, const realtime::Delivery& delivery,
                  const accounts::PermissionCatalogue& catalogue, const logs::ActivityLog& activityLog)
      : groupsFolder_(groupsFolder),
        categoryGroups_(categoryGroups),
        delivery_(delivery),
        catalogue_(catalogue),
        activityLog_(activityLog) {}

  // Adds the categories found on disk that the cache lacks (granted to the master role), removes
  // the cached ones no group names any more (taken from every role), tells every dashboard
  // (command 29, {} when nothing changed) and logs the result for the acting user. An unreadable
  // definition ends the check before any change. Runs on the hub thread.
  void LookForChanges(const std::string& userId) const;

 private:
  const GroupsFolder& groupsFolder_;
  CategoryGroups& categoryGroups_;
  const realtime::Delivery& delivery_;
  const accounts::PermissionCatalogue& catalogue_;
  const logs::ActivityLog& activityLog_;
};

}  // namespace workflows
