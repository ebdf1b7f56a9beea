#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <vector>

#include "records/grouptasks.hpp"

// Which whole categories appeared on disk or vanished from it, and how that is announced.
namespace workflows {

struct CategoryComparison {
  std::vector<records::Group> newGroups;       // every found group of a category the cache lacks, as found
  std::vector<std::string> newCategories;      // their categories, in the order first met
  std::vector<std::string> removedCategories;  // cached categories that no found group names, in cache order
};

// Compares the groups found on disk with one copy of the cache. Categories are exact strings; a
// category that is still named by one group on disk, or had one group cached, is not touched.
CategoryComparison CompareCategories(const std::vector<records::Group>& found,
                                     const std::vector<records::CategoryGroup>& cached);

struct CategoryGroupChanges {
  std::vector<std::string> AddedPermissions;
  std::string MasterRoleId;
  std::vector<records::CategoryGroup> AddedCategoryGroups;
  std::vector<std::string> RemovedCategoryGroups;
  std::vector<std::string> RemovedPermissions;
};

// The body of command 29: only the keys whose lists have content, "MasterRoleId" with the added
// permissions, keys in ascending byte order; {} when nothing changed.
boost::json::object CategoryGroupChangesBody(const CategoryGroupChanges& changes);

// The "result" text of the log entry: the added and removed category names, null for none.
std::string CategoryGroupChangesResult(const std::vector<std::string>& added, const std::vector<std::string>& removed);

}  // namespace workflows
