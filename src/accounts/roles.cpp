/*
 * Carries out the role commands: create, update, move and delete. Each one changes the database,
 * then sends the news to the dashboards, then adds to the activity log. Sorting orders form a run
 * from 0, which Move and Delete preserve by shifting the other roles before they touch the role
 * itself. In those two a missing role or a failed shift ends the command before anything is
 * announced, while results passed to Tolerate() are not examined here.
 */
#include "accounts/roles.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>
#include <chrono>

#include "accounts/rolechanges.hpp"
#include "base/globals.hpp"
#include "base/utils.hpp"
#include "logs/console.hpp"
#include "platform/crypto/random.hpp"

namespace accounts {

namespace {

std::string newUuid() {
  auto id = crypto::NewUuid();
  if (!id) logs::Fatal("Failed to create a random UUID for a new role");
  return *id;
}

// Needs a body whose "RoleId" is a string: at() throws when the key is absent, and get_string()
// has the type as its precondition.
std::string roleIdOf(const boost::json::object& body) { return std::string(body.at("RoleId").get_string()); }

}  // namespace

// The role with this id; empty, with the error text, when there is none or the read failed.
std::optional<records::Role> RoleAdministration::findRole(const std::string& roleId, std::string& error) const {
  auto role = roles_.FindRole(roleId);
  if (!role.ok()) {
    error = role.error();
    return std::nullopt;
  }
  // A read can succeed and still find no row, so that case gets a text of its own for the callers'
  // log lines.
  if (!*role) error = "record not found";
  return *role;
}

// A failed look-up finds no role with the name.
bool RoleAdministration::isDisplayNameAvailable(const std::string& displayName) const {
  auto taken = roles_.IsDisplayNameTaken(displayName);
  if (!taken.LogFailure("Failed to look up role display name")) return true;
  return !*taken;
}

void RoleAdministration::Create(const std::string& userId) const {
  records::Role role;
  role.Id = newUuid();
  // The second UUID gives each new role a different default name, so several can wait side by side
  // to be renamed.
  role.DisplayName = "New Role " + newUuid();
  role.Description = "Role description";
  // This is one past the largest order in use, which puts the new role at the end: after roles at
  // 0 to 4 it gets 5.
  role.SortingOrder = catalogue_.GetRoleSortingOrder();
  // The store keeps milliseconds and drops the rest, so the announced record equals the stored one.
  role.CreatedAt = std::chrono::floor<std::chrono::milliseconds>(clock_.Now());
  role.UpdatedAt = role.CreatedAt;
  roles_.InsertRole(role).Tolerate();
  delivery_.BroadcastMessage({.Cmd = base::SentCmd::AdminAreaNewRoleCreated, .Body = boost::json::value_from(role)});
  log_.Add(logs::SystemEntry::RoleCreated, {{"userId", userId}, {"roleId", role.Id}});
}

void RoleAdministration::Update(const std::string& userId, const std::string& sessionId,
                                const boost::json::object& body) const {
  RoleUpdateRequest request = ParseRoleUpdate(body);
  // Every outcome but Ok ends the command with a console line; the sender gets no message and
  // nothing is written.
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

  RoleUpdate update =
      DecideRoleUpdate(request, [this](const std::string& displayName) { return isDisplayNameAvailable(displayName); });
  // Additions come before removals, so a permission named in both lists ends up revoked.
  catalogue_.InsertRolePermissions(request.roleId, update.addedPermissions);
  for (const std::string& permission : update.removedPermissions)
    roles_.RevokePermission(request.roleId, permission).Tolerate();
  // Whether the role exists is not checked: the answers go out all the same.
  roles_.UpdateRole(request.roleId, update.displayName, update.description, clock_.Now()).Tolerate();

  // Only the acting session gets "Result". If the name is taken and the description is new,
  // "Changes" holds just the description and "Result" is {"DisplayName": 1}; the other sessions
  // get the same "Changes" without the refusal.
  delivery_.SendMessageOnlyToSessionId(
      sessionId, {.Cmd = base::SentCmd::AdminAreaRoleUpdated,
                  .Body = {{"RoleId", request.roleId}, {"Changes", update.changes}, {"Result", update.result}}});
  delivery_.BroadcastMessageExceptUserSessionId(
      sessionId,
      {.Cmd = base::SentCmd::AdminAreaRoleUpdated, .Body = {{"RoleId", request.roleId}, {"Changes", update.changes}}});
  // The role's users get the request as sent, refused display name included.
  delivery_.SendMessageToUsersByRoleId(request.roleId,
                                       {.Cmd = base::SentCmd::RolePermissionsUpdated, .Body = request.changes});
  log_.Add(logs::SystemEntry::RoleUpdated,
           {{"userId", userId}, {"roleId", request.roleId}, {"changes", base::MarshalJson(update.changes)}});
}

void RoleAdministration::Move(const std::string& userId, const boost::json::object& body) const {
  std::string roleId = roleIdOf(body);
  std::string error;
  auto role = findRole(roleId, error);
  if (!role) {
    spdlog::error("Failed to get role {}", error);
    return;
  }
  int64_t current = role->SortingOrder;
  // The catalogue gives the next free order, so the last one in use is one less.
  auto moved = MovedSortingOrder(current, body.at("Direction"), catalogue_.GetRoleSortingOrder() - 1);
  // The role is already at that end, so there is nothing to write or announce.
  if (!moved) return;
  int64_t target = *moved;

  // The neighbour that gives up its place is moved by its order, not by its id.
  if (target < current) {
    // Going from 3 to 2, the role at 2 has to take over 3.
    if (auto shifted = roles_.MoveRolesDown(target, current); !shifted.ok()) {
      spdlog::error("Failed to update sorting order upwards {}", shifted.error());
      return;
    }
  } else {
    // Going from 2 to 3, the role at 3 has to take over 2.
    if (auto shifted = roles_.MoveRolesUp(current, target); !shifted.ok()) {
      spdlog::error("Failed to update sorting order downwards {}", shifted.error());
      return;
    }
  }
  // Placed last, and by id: if the role took the target order first, it would share it with its
  // neighbour, and a shift by order could not tell the two apart.
  if (auto placed = roles_.SetSortingOrder(roleId, target); !placed.ok()) {
    spdlog::debug("Failed to update sorting order {}", placed.error());
    return;
  }

  // The request goes out as received, with the direction and not the resulting order; the log
  // entry has the order.
  delivery_.BroadcastMessage({.Cmd = base::SentCmd::AdminAreaUpdateRoleSortingOrder, .Body = body});
  log_.Add(logs::SystemEntry::RoleMoved,
           {{"userId", userId}, {"roleId", roleId}, {"sortingOrder", std::to_string(target)}});
}

void RoleAdministration::Delete(const std::string& userId, const boost::json::object& body) const {
  std::string roleId = roleIdOf(body);
  std::string error;
  auto role = findRole(roleId, error);
  if (!role) {
    spdlog::debug("Role to delete not found {}", error);
    return;
  }
  // Uses the order read above, before the row is deleted. With roles at 0 to 4, deleting the one
  // at 2 leaves 3 and 4 to move to 2 and 3, so the run stays unbroken.
  if (auto closed = roles_.CloseSortingGap(role->SortingOrder); !closed.ok()) {
    spdlog::error("Failed to update role sorting order after delete role {}", closed.error());
    return;
  }
  roles_.DeleteRole(roleId).Tolerate();
  // The grants are separate from the role's row and are removed by their own call.
  roles_.RevokeAllPermissionsOfRole(roleId).Tolerate();

  delivery_.BroadcastMessage({.Cmd = base::SentCmd::AdminAreaRoleDeleted, .Body = body});
  log_.Add(logs::SystemEntry::RoleDeleted, {{"userId", userId}, {"roleId", roleId}});
}

}  // namespace accounts
