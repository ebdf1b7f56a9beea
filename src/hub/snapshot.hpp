#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hub/snapshotrecords.hpp"

namespace hub {

// Every step row with cached inputs and lock holders merged in; absent when the read failed.
// Supplied by the group task module, which sits above this one.
using GroupTasksStepsReader = std::function<std::optional<std::vector<records::GroupTaskSteps>>()>;

// The whole initial state of a dashboard (the body of command 1) for this user, with its exact
// field order and its rules for null and [] lists. Reads the database and the caches afresh.
boost::json::value BuildInitUserSocketConnection(const std::string& userId,
                                                 const GroupTasksStepsReader& readGroupTasksSteps);

// The reads it is made of; each failed query leaves its list empty (logged).
std::optional<std::vector<records::GroupTasks>> GetAllGroupTasks();
std::vector<AllUsers> GetAllUsers();
// Scanners without their device tokens.
std::vector<records::Scanner> GetAllScanners();
// By ascending sorting order.
std::optional<std::vector<records::Role>> GetAllRoles();
// One entry per role, in the order of GetAllRoles.
std::vector<RolePermissions> GetAdminAreaRolesPermissions();
// The user's keys without tokens: only their digests are stored, and those are never shown.
std::optional<std::vector<records::UserApiKey>> GetUserApiKeys(const std::string& userId);

}  // namespace hub
