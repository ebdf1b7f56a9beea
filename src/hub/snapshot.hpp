#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accounts/permissions.hpp"
#include "hub/sharedstate.hpp"
#include "hub/snapshotrecords.hpp"
#include "hub/userrows.hpp"
#include "realtime/registry.hpp"
#include "records/grouptasks.hpp"
#include "store/apikeysrepository.hpp"
#include "store/rolesrepository.hpp"
#include "store/scannersrepository.hpp"
#include "store/usersrepository.hpp"

namespace hub {

// The workflow parts of the state, supplied by the group task module, which sits above this one.
struct WorkflowReaders {
  std::function<std::vector<records::CategoryGroup>()> categoryGroups;  // sorted by category
  // Absent when the read failed (logged).
  std::function<std::optional<std::vector<records::GroupTasks>>()> groupTasks;
  // Every step row with cached inputs and lock holders merged in, handed over as it is read.
  StepReader eachGroupTaskStep;
};

// The whole initial state of a dashboard (the body of command 1), with its exact field order and
// its rules for null and [] lists. What every dashboard is shown alike is read from the database
// and the caches once per burst of registrations, the user's own account once per dashboard.
class Snapshot {
 public:
  Snapshot(store::UsersRepository& users, store::RolesRepository& roles, store::ScannersRepository& scanners,
           store::ApiKeysRepository& apiKeys, const realtime::Registry& registry,
           const accounts::Permissions& permissions, WorkflowReaders workflows)
      : users_(users),
        roles_(roles),
        scanners_(scanners),
        apiKeys_(apiKeys),
        registry_(registry),
        permissions_(permissions),
        workflows_(std::move(workflows)) {}

  // The part that does not depend on the user (MarshalSharedInitialState), read afresh; each
  // failed read leaves its list empty (logged).
  std::string BuildShared() const;
  // The state for this user, whose own rows are read already, around the shared part, as the
  // frame of command 1; a failed read of the user's keys or permissions leaves them empty (logged).
  realtime::EncodedFrame Build(const std::string& userId, const UserRows& rows, const SharedState& shared) const;

 private:
  std::vector<AllUsers> allUsers() const;
  // Scanners without their device tokens.
  std::vector<records::Scanner> allScanners() const;
  // By ascending sorting order.
  std::optional<std::vector<records::Role>> allRoles() const;
  // One entry per role of the list allRoles read, in its order; none when that read failed.
  std::vector<RolePermissions> rolesPermissions(const std::optional<std::vector<records::Role>>& roles) const;
  // The user's keys without tokens: only their digests are stored, and those are never shown.
  std::optional<std::vector<records::UserApiKey>> apiKeysOf(const std::string& userId) const;

  store::UsersRepository& users_;
  store::RolesRepository& roles_;
  store::ScannersRepository& scanners_;
  store::ApiKeysRepository& apiKeys_;
  const realtime::Registry& registry_;
  const accounts::Permissions& permissions_;
  WorkflowReaders workflows_;
  // The size of the last shared part built, by any thread.
  mutable std::atomic<size_t> lastSize_{0};
};

}  // namespace hub
