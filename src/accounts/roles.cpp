#include "accounts/roles.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>
#include <chrono>

#include "accounts/rolechanges.hpp"
#include "accounts/systempermissions.hpp"
#include "base/globals.hpp"
#include "base/time.hpp"
#include "base/utils.hpp"
#include "logs/activitylog.hpp"
#include "logs/console.hpp"
#include "platform/crypto/random.hpp"
#include "realtime/delivery.hpp"
#include "store/records.hpp"

namespace accounts {

namespace {

using store::DB;

constexpr uint16_t logRoleCreated = 1;
constexpr uint16_t logRoleUpdated = 2;
constexpr uint16_t logRoleMoved = 3;
constexpr uint16_t logRoleDeleted = 4;

std::string newUuid() {
  auto id = crypto::NewUuid();
  if (!id) logs::Fatal("Failed to create a random UUID for a new role");
  return *id;
}

std::string roleIdOf(const boost::json::object& body) { return std::string(body.at("RoleId").get_string()); }

// The role with this id; empty, with the error text, when there is none or the read failed.
std::optional<records::Role> getRole(const std::string& roleId, std::string& error) {
  auto result = DB.Query("SELECT " + store::RoleColumns + " FROM roles WHERE id = ?", {roleId});
  if (!result.ok()) {
    error = result.error;
    return std::nullopt;
  }
  if (result.rows.empty()) {
    error = "record not found";
    return std::nullopt;
  }
  return store::RoleFromRow(result.rows.front());
}

bool isRoleDisplayNameAvailable(const std::string& displayName) {
  auto result = DB.Query("SELECT id FROM roles WHERE display_name = ? LIMIT 1", {displayName});
  if (!result.ok()) spdlog::error("Failed to look up role display name, err: {}", result.error);
  return result.rows.empty();
}

void writeRole(const std::string& roleId, const RoleUpdate& update) {
  std::string sql = "UPDATE roles SET ";
  std::vector<store::Param> params;
  if (update.displayName) {
    sql += "display_name = ?, ";
    params.emplace_back(*update.displayName);
  }
  if (update.description) {
    sql += "description = ?, ";
    params.emplace_back(*update.description);
  }
  sql += "updated_at = ? WHERE id = ?";
  params.emplace_back(base::Now());
  params.emplace_back(roleId);
  DB.Exec(sql, params);
}

}  // namespace

void AdminAreaCreateNewRole(const std::string& userId) {
  records::Role role;
  role.Id = newUuid();
  role.DisplayName = "New Role " + newUuid();
  role.Description = "Role description";
  role.SortingOrder = accounts::GetRoleSortingOrder();
  // The store keeps milliseconds and drops the rest, so the announced record equals the stored one.
  role.CreatedAt = std::chrono::floor<std::chrono::milliseconds>(base::Now());
  role.UpdatedAt = role.CreatedAt;
  store::InsertRole(store::DB, role);
  realtime::BroadcastMessage({.Cmd = base::SentCmd::AdminAreaNewRoleCreated, .Body = boost::json::value_from(role)});
  logs::AddSystemLog(logRoleCreated, {{"userId", userId}, {"roleId", role.Id}});
}

void AdminAreaUpdateRole(const std::string& userId, const std::string& sessionId, const boost::json::object& body) {
  RoleUpdateRequest request = ParseRoleUpdate(body);
  switch (request.check) {
    case RoleUpdateCheck::Ok:
      break;
    case RoleUpdateCheck::NoRoleId:
      spdlog::error("No role id specified in update role {}", base::MarshalJson(body));
      return;
    case RoleUpdateCheck::NothingToUpdate:
      spdlog::error("User has not specified anything to update the role {}", base::MarshalJson(body));
      return;
    case RoleUpdateCheck::Malformed:
      spdlog::error("Dropped role update: a field is of the wrong type");
      return;
  }

  RoleUpdate update = DecideRoleUpdate(request, isRoleDisplayNameAvailable);
  accounts::InsertRolePermissions(request.roleId, update.addedPermissions);
  for (const std::string& permission : update.removedPermissions)
    DB.Exec("DELETE FROM role_permissions WHERE role_id = ? AND permission_id = ?", {request.roleId, permission});
  // Whether the role exists is not checked: the answers go out all the same.
  writeRole(request.roleId, update);

  realtime::SendMessageOnlyToSessionId(
      sessionId, {.Cmd = base::SentCmd::AdminAreaRoleUpdated,
                  .Body = {{"RoleId", request.roleId}, {"Changes", update.changes}, {"Result", update.result}}});
  realtime::BroadcastMessageExceptUserSessionId(
      sessionId,
      {.Cmd = base::SentCmd::AdminAreaRoleUpdated, .Body = {{"RoleId", request.roleId}, {"Changes", update.changes}}});
  // The role's users get the request as sent, refused display name included.
  realtime::SendMessageToUsersByRoleId(request.roleId,
                                       {.Cmd = base::SentCmd::RolePermissionsUpdated, .Body = request.changes});
  logs::AddSystemLog(logRoleUpdated,
                     {{"userId", userId}, {"roleId", request.roleId}, {"changes", base::MarshalJson(update.changes)}});
}

void AdminAreaMoveRoleToSortingOrder(const std::string& userId, const boost::json::object& body) {
  std::string roleId = roleIdOf(body);
  std::string error;
  auto role = getRole(roleId, error);
  if (!role) {
    spdlog::error("Failed to get role {}", error);
    return;
  }
  int64_t current = role->SortingOrder;
  auto moved = MovedSortingOrder(current, body.at("Direction"), accounts::GetRoleSortingOrder() - 1);
  if (!moved) return;
  int64_t target = *moved;

  // The neighbour that gives up its place is moved by its order, not by its id.
  if (target < current) {
    auto result =
        DB.Exec("UPDATE roles SET sorting_order = sorting_order + 1 WHERE sorting_order >= ? AND sorting_order < ?",
                {target, current});
    if (!result.ok()) {
      spdlog::error("Failed to update sorting order upwards {}", result.error);
      return;
    }
  } else {
    auto result =
        DB.Exec("UPDATE roles SET sorting_order = sorting_order - 1 WHERE sorting_order > ? AND sorting_order <= ?",
                {current, target});
    if (!result.ok()) {
      spdlog::error("Failed to update sorting order downwards {}", result.error);
      return;
    }
  }
  if (auto result = DB.Exec("UPDATE roles SET sorting_order = ? WHERE id = ?", {target, roleId}); !result.ok()) {
    spdlog::debug("Failed to update sorting order {}", result.error);
    return;
  }

  realtime::BroadcastMessage({.Cmd = base::SentCmd::AdminAreaUpdateRoleSortingOrder, .Body = body});
  logs::AddSystemLog(logRoleMoved, {{"userId", userId}, {"roleId", roleId}, {"sortingOrder", std::to_string(target)}});
}

void AdminAreaDeleteRole(const std::string& userId, const boost::json::object& body) {
  std::string roleId = roleIdOf(body);
  std::string error;
  auto role = getRole(roleId, error);
  if (!role) {
    spdlog::debug("Role to delete not found {}", error);
    return;
  }
  if (auto result =
          DB.Exec("UPDATE roles SET sorting_order = sorting_order - 1 WHERE sorting_order > ?", {role->SortingOrder});
      !result.ok()) {
    spdlog::error("Failed to update role sorting order after delete role {}", result.error);
    return;
  }
  DB.Exec("DELETE FROM roles WHERE id = ?", {roleId});
  DB.Exec("DELETE FROM role_permissions WHERE role_id = ?", {roleId});

  realtime::BroadcastMessage({.Cmd = base::SentCmd::AdminAreaRoleDeleted, .Body = body});
  logs::AddSystemLog(logRoleDeleted, {{"userId", userId}, {"roleId", roleId}});
}

}  // namespace accounts
