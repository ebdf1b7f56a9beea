/*
 * Builds the accounts objects once per process and hands out references to them. The repositories
 * over the shared database come first, then the clock and the log, then the administration objects
 * that work through them, and last the struct that bundles them. Static locals are built in this
 * order on the first call, with concurrent first calls made to wait, and are destroyed in reverse,
 * so the users go before what they use.
 */
#include "accounts/processaccounts.hpp"

#include "accounts/permissions.hpp"
#include "accounts/systempermissions.hpp"
#include "realtime/delivery.hpp"
#include "settings/settings.hpp"
#include "store/database.hpp"

namespace accounts {

const AccountsObjects& ProcessAccounts() {
  static store::UsersRepository users(store::DB);
  static store::RolesRepository roles(store::DB);
  static store::ScannersRepository scanners(store::DB);
  static store::ApiKeysRepository apiKeys(store::DB);
  static const base::SystemClock clock;
  static const logs::ActivityLog log = logs::ProcessActivityLog();
  const realtime::Delivery& delivery = realtime::ProcessDelivery();
  static const Profile profile(users, delivery, log, clock);
  static const RoleAdministration roleAdministration(roles, ProcessPermissionCatalogue(), delivery, log, clock);
  // The folder path is put together here once, so a later change of the setting does not reach
  // this object.
  static const UserAdministration userAdministration(users, scanners, ProcessPermissions(), delivery, log, clock,
                                                     settings::Cfg.FolderPaths.PublicStatic + "avatars/");
  static const ApiKeys apiKeyAdministration(apiKeys, delivery, log, clock);
  static const AccountsObjects objects{.users = users,
                                       .roles = roles,
                                       .scanners = scanners,
                                       .apiKeys = apiKeys,
                                       .profile = profile,
                                       .roleAdministration = roleAdministration,
                                       .userAdministration = userAdministration,
                                       .apiKeyAdministration = apiKeyAdministration};
  return objects;
}

}  // namespace accounts
