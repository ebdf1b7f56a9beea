#pragma once

#include <string>

// Following whole categories that were added to or removed from the groups folder.
namespace workflows {

// Adds the categories found on disk that the cache lacks (granted to the master role), removes
// the cached ones no group names any more (taken from every role), tells every dashboard
// (command 29, {} when nothing changed) and logs the result for the acting user. An unreadable
// definition ends the check before any change. Runs on the hub thread.
void LookingForCategoryGroupChanges(const std::string& userId);

}  // namespace workflows
