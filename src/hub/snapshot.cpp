#include "hub/snapshot.hpp"

#include "accounts/permissions.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "realtime/presence.hpp"
#include "realtime/registry.hpp"
#include "realtime/registrysearch.hpp"
#include "store/records.hpp"
#include "workflows/categorygroup.hpp"

namespace hub {

namespace {

// Every row of one query as records; absent (and logged) when the query failed.
template <class Record>
std::optional<std::vector<Record>> readAll(const std::string& sql, const std::vector<store::Param>& params,
                                           Record (*fromRow)(const store::Row&), std::string_view what) {
  auto result = store::DB.Query(sql, params);
  if (!result.ok()) {
    spdlog::error("Failed to get {}, err: {}", what, result.error);
    return std::nullopt;
  }
  std::vector<Record> records;
  records.reserve(result.rows.size());
  for (const auto& row : result.rows) records.push_back(fromRow(row));
  return records;
}

std::optional<records::User> getUser(const std::string& userId) {
  auto users =
      readAll("SELECT " + store::UserColumns + " FROM users WHERE id = ?", {userId}, store::UserFromRow, "user");
  if (!users || users->empty()) return std::nullopt;
  return users->front();
}

}  // namespace

std::optional<std::vector<records::GroupTasks>> GetAllGroupTasks() {
  return readAll("SELECT " + store::GroupTasksColumns + " FROM group_tasks", {}, store::GroupTasksFromRow,
                 "group tasks");
}

std::vector<AllUsers> GetAllUsers() {
  std::vector<AllUsers> allUsers;
  auto users = readAll("SELECT " + store::UserColumns + " FROM users", {}, store::UserFromRow, "all users");
  if (!users) return allUsers;
  for (const auto& user : *users) {
    bool connected = isUserGenerallyConnected(realtime::GetSocketClients(), user.Id);
    allUsers.push_back({user.Id, user.RoleId, user.Avatar, user.Username,
                        connected ? base::ConnectionStateOnline : base::ConnectionStateOffline, user.Deactivated,
                        user.LastOnline});
  }
  return allUsers;
}

std::vector<records::Scanner> GetAllScanners() {
  auto scanners = readAll("SELECT " + store::ScannerColumns + " FROM scanners", {}, store::ScannerFromRow, "scanners");
  if (!scanners) return {};
  // A scanner's token is its only credential; no dashboard may learn it.
  for (auto& scanner : *scanners) scanner.Session.clear();
  return std::move(*scanners);
}

std::optional<std::vector<records::Role>> GetAllRoles() {
  return readAll("SELECT " + store::RoleColumns + " FROM roles ORDER BY sorting_order ASC", {}, store::RoleFromRow,
                 "roles");
}

std::vector<RolePermissions> GetAdminAreaRolesPermissions() {
  std::vector<RolePermissions> rolesPermissions;
  auto roles = GetAllRoles();
  auto rows = readAll("SELECT " + store::RolePermissionColumns + " FROM role_permissions", {},
                      store::RolePermissionFromRow, "role permissions");
  if (!roles) return rolesPermissions;
  for (const auto& role : *roles) {
    RolePermissions entry{role.Id, {}};
    if (rows)
      for (const auto& row : *rows)
        if (row.RoleId == role.Id) entry.Permissions.push_back(row.PermissionId);
    rolesPermissions.push_back(std::move(entry));
  }
  return rolesPermissions;
}

std::optional<std::vector<records::UserApiKey>> GetUserApiKeys(const std::string& userId) {
  auto keys = readAll("SELECT " + store::UserApiKeyColumns + " FROM user_api_keys WHERE user_id = ?", {userId},
                      store::UserApiKeyFromRow, "user api keys");
  if (keys)
    for (auto& key : *keys) key.Token.clear();
  return keys;
}

boost::json::value BuildInitUserSocketConnection(const std::string& userId,
                                                 const GroupTasksStepsReader& readGroupTasksSteps) {
  // The reads run in this order; the state is not one consistent view, later change commands
  // bring the dashboard up to date.
  InitUserSocketConnection state;
  records::User user = getUser(userId).value_or(records::User{});
  state.User = {user.Id, user.RoleId, user.Username, user.Email, realtime::GetUserSessions(userId), {}, {}};
  if (!user.Id.empty()) state.User.Permissions = accounts::GetPermissionsByRoleId(user.RoleId);
  state.User.ApiKeys = GetUserApiKeys(userId);
  state.CategoryGroups = workflows::GetCategoryGroupsSorted();
  state.GroupTasks = GetAllGroupTasks();
  state.GroupTasksSteps = readGroupTasksSteps();
  state.AllUsers = GetAllUsers();
  state.Scanners = GetAllScanners();
  state.AllRoles = GetAllRoles();
  state.RolesPermissions = GetAdminAreaRolesPermissions();
  return boost::json::value_from(state);
}

}  // namespace hub
