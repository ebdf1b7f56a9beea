#pragma once

#include <string>

// Installing the Python requirements of one group or those shared by all groups with pip3.
// Both run on the hub thread and hold it until pip3 ends, so two installations never overlap.
namespace workflows {

// Installs groups folder + groupId + "/requirements.txt"; the holders of the category's install
// permission hear when it starts and how it ended. groupId must be a single folder name.
void InstallPythonPackages(const std::string& userId, const std::string& category, const std::string& groupId);

// Installs the groups folder's own requirements.txt; the holders of the global install
// permission hear when it starts and how it ended.
void InstallGlobalPythonPackages(const std::string& userId);

}  // namespace workflows
