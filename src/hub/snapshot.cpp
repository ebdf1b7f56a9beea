#include "hub/snapshot.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "realtime/registrysearch.hpp"
#include "store/records.hpp"

namespace hub {

namespace {

// The list, or none when the read failed (logged as "Failed to get <what>").
template <class Record>
std::optional<std::vector<Record>> listOrNone(store::Outcome<std::vector<Record>> read, std::string_view what) {
  if (!read.LogFailure(fmt::format("Failed to get {}", what))) return std::nullopt;
  return std::move(*read);
}

}  // namespace

std::vector<AllUsers> Snapshot::allUsers() const {
  std::vector<AllUsers> allUsers;
  auto users = listOrNone(users_.AllUsers(), "all users");
  if (!users) return allUsers;
  const auto clients = registry_.Clients();
  for (const auto& user : *users) {
    bool connected = isUserGenerallyConnected(clients, user.Id);
    allUsers.push_back({user.Id, user.RoleId, user.Avatar, user.Username,
                        connected ? base::ConnectionStateOnline : base::ConnectionStateOffline, user.Deactivated,
                        user.LastOnline});
  }
  return allUsers;
}

std::vector<records::Scanner> Snapshot::allScanners() const {
  auto scanners = listOrNone(scanners_.AllScanners(), "scanners");
  if (!scanners) return {};
  // A scanner's token is its only credential; no dashboard may learn it.
  for (auto& scanner : *scanners) scanner.Session.clear();
  return std::move(*scanners);
}

std::optional<std::vector<records::Role>> Snapshot::allRoles() const { return listOrNone(roles_.AllRoles(), "roles"); }

std::vector<RolePermissions> Snapshot::rolesPermissions(const std::optional<std::vector<records::Role>>& roles) const {
  std::vector<RolePermissions> rolesPermissions;
  auto rows = listOrNone(roles_.AllRolePermissions(), "role permissions");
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

std::optional<std::vector<records::UserApiKey>> Snapshot::apiKeysOf(const std::string& userId) const {
  auto keys = listOrNone(apiKeys_.KeysOfUser(userId), "user api keys");
  if (keys)
    for (auto& key : *keys) key.Token.clear();
  return keys;
}

std::string Snapshot::BuildShared() const {
  // The reads run in the order the state is written, the steps last as they are written; the
  // state is not one consistent view, later change commands bring the dashboard up to date.
  SharedInitialState state;
  state.CategoryGroups = workflows_.categoryGroups();
  state.GroupTasks = workflows_.groupTasks();
  state.GroupTasksSteps = workflows_.eachGroupTaskStep;
  state.AllUsers = allUsers();
  state.Scanners = allScanners();
  state.AllRoles = allRoles();
  state.RolesPermissions = rolesPermissions(state.AllRoles);
  // A state is about as large as the one before it: with that much room (and an eighth more),
  // its tens of megabytes are not copied over again and again as the text grows.
  const size_t last = lastSize_.load(std::memory_order_relaxed);
  std::string text = MarshalSharedInitialState(state, last + last / 8);
  lastSize_.store(text.size(), std::memory_order_relaxed);
  return text;
}

realtime::EncodedFrame Snapshot::Build(const std::string& userId, const UserRows& rows,
                                       const SharedState& shared) const {
  const records::User& user = rows.user;
  UserData data{user.Id, user.RoleId, user.Username, user.Email, rows.sessions, {}, {}};
  // A role's users of one burst are shown one read of its permissions.
  if (!user.Id.empty())
    data.Permissions = shared.PermissionsOf(
        user.RoleId, [this](const std::string& roleId) { return permissions_.GetPermissionsByRoleId(roleId); });
  data.ApiKeys = apiKeysOf(userId);
  return EncodeInitialState(data, shared.Text());
}

}  // namespace hub
