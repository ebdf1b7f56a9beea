/*
 * Gathers the state a dashboard receives when it connects. The readers here share readAll, which
 * runs one query and turns its rows into records; each then decides whether a failure stays
 * visible as an absent value or becomes an empty list. Secrets are blanked in the readers, before
 * their records reach a caller. BuildInitUserSocketConnection calls them in turn and converts the
 * result to JSON.
 */
#include "socketclients/snapshot.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "modules/cache/categorygroup.hpp"
#include "modules/cache/socketclient.hpp"
#include "modules/database/records.hpp"
#include "modules/utils/globals.hpp"
#include "socketclients/presence.hpp"
#include "socketclients/registrysearch.hpp"

namespace socketclients {

namespace {

// Every row of one query as records; absent (and logged) when the query failed.
template <class Record>
std::optional<std::vector<Record>> readAll(const std::string& sql, const std::vector<database::Param>& params,
                                           Record (*fromRow)(const database::Row&), std::string_view what) {
  // The statement has to select the columns that fromRow expects, which is why callers pair a
  // column constant with the function for the same record.
  auto result = database::DB.Query(sql, params);
  if (!result.ok()) {
    spdlog::error("Failed to get {}, err: {}", what, result.error);
    return std::nullopt;
  }
  std::vector<Record> records;
  records.reserve(result.rows.size());
  for (const auto& row : result.rows) records.push_back(fromRow(row));
  return records;
}

std::optional<structs::User> getUser(const std::string& userId) {
  auto users =
      readAll("SELECT " + database::UserColumns + " FROM users WHERE id = ?", {userId}, database::UserFromRow, "user");
  // A failed query and an unknown id are the same to the caller; the failure has been logged by
  // readAll.
  if (!users || users->empty()) return std::nullopt;
  return users->front();
}

}  // namespace

// The optional is passed on as it is, so an empty table stays distinct from a failed read.
std::optional<std::vector<structs::GroupTasks>> GetAllGroupTasks() {
  return readAll("SELECT " + database::GroupTasksColumns + " FROM group_tasks", {}, database::GroupTasksFromRow,
                 "group tasks");
}

std::vector<AllUsers> GetAllUsers() {
  std::vector<AllUsers> allUsers;
  auto users = readAll("SELECT " + database::UserColumns + " FROM users", {}, database::UserFromRow, "all users");
  // Here a failed read turns into an empty list, as in GetAllScanners.
  if (!users) return allUsers;
  for (const auto& user : *users) {
    // The registry is asked anew for each user, so the states may stem from slightly different
    // moments.
    bool connected = isUserGenerallyConnected(cache::GetSocketClients(), user.Id);
    allUsers.push_back({user.Id, user.RoleId, user.Avatar, user.Username,
                        connected ? utils::ConnectionStateOnline : utils::ConnectionStateOffline, user.Deactivated,
                        user.LastOnline});
  }
  return allUsers;
}

std::vector<structs::Scanner> GetAllScanners() {
  auto scanners =
      readAll("SELECT " + database::ScannerColumns + " FROM scanners", {}, database::ScannerFromRow, "scanners");
  if (!scanners) return {};
  // A scanner's token is its only credential; no dashboard may learn it.
  for (auto& scanner : *scanners) scanner.Session.clear();
  // The move is needed: returning the dereferenced optional by itself would copy the whole vector.
  return std::move(*scanners);
}

std::optional<std::vector<structs::Role>> GetAllRoles() {
  return readAll("SELECT " + database::RoleColumns + " FROM roles ORDER BY sorting_order ASC", {},
                 database::RoleFromRow, "roles");
}

std::vector<std::string> GetPermissionsByRoleId(const std::string& roleId) {
  std::vector<std::string> permissions;
  auto rows = readAll("SELECT " + database::RolePermissionColumns + " FROM role_permissions WHERE role_id = ?",
                      {roleId}, database::RolePermissionFromRow, "role permissions");
  // After a failed read the role appears to have no permissions, so an error never grants one.
  if (!rows) return permissions;
  for (const auto& row : *rows) permissions.push_back(row.PermissionId);
  return permissions;
}

std::vector<RolePermissions> GetAdminAreaRolesPermissions() {
  std::vector<RolePermissions> rolesPermissions;
  auto roles = GetAllRoles();
  // One query fetches the rows of all roles and the loop below sorts them out, instead of one
  // query per role. Rows (A, p1), (B, p2), (A, p3) give A the list p1, p3 and B the list p2.
  auto rows = readAll("SELECT " + database::RolePermissionColumns + " FROM role_permissions", {},
                      database::RolePermissionFromRow, "role permissions");
  if (!roles) return rolesPermissions;
  for (const auto& role : *roles) {
    RolePermissions entry{role.Id, {}};
    // If only the permissions could not be read, each role is still listed, with an empty list.
    // The order of the roles is that of GetAllRoles.
    if (rows)
      for (const auto& row : *rows)
        if (row.RoleId == role.Id) entry.Permissions.push_back(row.PermissionId);
    rolesPermissions.push_back(std::move(entry));
  }
  return rolesPermissions;
}

std::optional<std::vector<structs::UserApiKey>> GetUserApiKeys(const std::string& userId) {
  auto keys = readAll("SELECT " + database::UserApiKeyColumns + " FROM user_api_keys WHERE user_id = ?", {userId},
                      database::UserApiKeyFromRow, "user api keys");
  // The column holds the digest of the token, and even that is kept from the dashboard. The token
  // itself goes out in the message of CreateNewUserApiKey.
  if (keys)
    for (auto& key : *keys) key.Token.clear();
  return keys;
}

boost::json::value BuildInitUserSocketConnection(const std::string& userId,
                                                 const GroupTasksStepsReader& readGroupTasksSteps) {
  // The reads run in this order; the state is not one consistent view, later change commands
  // bring the dashboard up to date.
  InitUserSocketConnection state;
  // A user who is unknown or cannot be read becomes a default record, so the dashboard still gets
  // the rest of the state.
  structs::User user = getUser(userId).value_or(structs::User{});
  // The two empty braces stand for Permissions and ApiKeys, which the next lines fill. The
  // initializer goes by position, so the order of the fields matters.
  state.User = {user.Id, user.RoleId, user.Username, user.Email, GetUserSessions(userId), {}, {}};
  // The empty Id marks the default record, which has no role to look up. Sessions and keys go by
  // the userId passed in and are read either way.
  if (!user.Id.empty()) state.User.Permissions = GetPermissionsByRoleId(user.RoleId);
  state.User.ApiKeys = GetUserApiKeys(userId);
  state.CategoryGroups = cache::GetCategoryGroupsSorted();
  state.GroupTasks = GetAllGroupTasks();
  state.GroupTasksSteps = readGroupTasksSteps();
  state.AllUsers = GetAllUsers();
  state.Scanners = GetAllScanners();
  state.AllRoles = GetAllRoles();
  state.RolesPermissions = GetAdminAreaRolesPermissions();
  return boost::json::value_from(state);
}

}  // namespace socketclients
