#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "logs/activitylog.hpp"
#include "platform/process/process.hpp"
#include "realtime/delivery.hpp"
#include "settings/settings.hpp"

namespace workflows {

struct PackageInstallOptions {
  std::chrono::seconds timeLimit = std::chrono::seconds(900);  // then pip3 is ended as failed
  std::chrono::milliseconds grace = std::chrono::seconds(10);  // from SIGTERM to SIGKILL
  std::optional<std::vector<std::string>> environment;         // pip3's; the server's own when absent
  std::string pip = "pip3";                                    // a path or a name on the search path
};

// Installing the Python requirements of one group or those shared by all groups with pip3.
// Both run on the hub thread and hold it until pip3 ends (at most the time limit), so two
// installations never overlap.
class PythonPackages {
 public:
  PythonPackages(const settings::FolderPaths& folders, const realtime::Delivery& delivery,
                 const logs::ActivityLog& activityLog, PackageInstallOptions options = {})
      : folders_(folders), delivery_(delivery), activityLog_(activityLog), options_(std::move(options)) {}

  // Installs groups folder + groupId + "/requirements.txt"; the holders of the category's install
  // permission hear when it starts and how it ended. groupId must be a single folder name.
  void InstallGroup(const std::string& userId, const std::string& category, const std::string& groupId) const;

  // Installs the groups folder's own requirements.txt; the holders of the global install
  // permission hear when it starts and how it ended.
  void InstallGlobal(const std::string& userId) const;

  // From another thread while the server stops: ends a pip3 that runs and refuses later ones.
  void Stop() { stopper_.Stop(options_.grace); }

 private:
  struct Installation {
    bool succeeded = false;
    std::string text;    // pip's whole output on success, otherwise why it failed
    std::string output;  // what pip wrote before its time limit ended it
  };
  Installation installRequirements(const std::string& requirementsFile) const;
  static std::vector<records::LogData> failureData(std::vector<records::LogData> data, const Installation& failed);

  const settings::FolderPaths& folders_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& activityLog_;
  const PackageInstallOptions options_;
  mutable process::Stopper stopper_;
};

}  // namespace workflows
