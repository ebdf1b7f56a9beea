#pragma once

#include <string>

// Reloading one category's group definitions while the server runs.
namespace workflows {

// Replaces the cache's entry for the category with the groups on disk now and tells every
// dashboard (command 8). When no group of the category is left, its permissions are taken from
// every role and the dashboards are told what was removed. Runs on the hub thread.
void ReloadCategoryGroups(const std::string& category);

}  // namespace workflows
