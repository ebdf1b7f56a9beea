#pragma once

#include <string>

#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "settings/settings.hpp"

namespace workflows {

// Installing the Python requirements of one group or those shared by all groups with pip3.
// Both run on the hub thread and hold it until pip3 ends, so two installations never overlap.
class PythonPackages {
 public:
  PythonPackages(const settings::FolderPaths& folders, const realtime::Delivery& delivery,
                 const logs::ActivityLog& activityLog)
      : folders_(folders), delivery_(delivery), activityLog_(activityLog) {}

  // Installs groups folder + groupId + "/requirements.txt"; the holders of the category's install
  // permission hear when it starts and how it ended. groupId must be a single folder name.
  void InstallGroup(const std::string& userId, const std::string& category, const std::string& groupId) const;

  // Installs the groups folder's own requirements.txt; the holders of the global install
  // permission hear when it starts and how it ended.
  void InstallGlobal(const std::string& userId) const;

 private:
  const settings::FolderPaths& folders_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& activityLog_;
};

}  // namespace workflows
