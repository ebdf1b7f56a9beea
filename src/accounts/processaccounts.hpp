#pragma once

#include "accounts/allusers.hpp"
#include "accounts/apikeys.hpp"
#include "accounts/roles.hpp"
#include "accounts/userprofile.hpp"
#include "store/apikeysrepository.hpp"
#include "store/rolesrepository.hpp"
#include "store/scannersrepository.hpp"
#include "store/usersrepository.hpp"

namespace accounts {

// Transitional: the accounts objects over the process's shared parts, for the command table, the
// routes and the snapshot until the application object owns them. Built on first use, after the
// settings are loaded.
struct AccountsObjects {
  store::UsersRepository& users;
  store::RolesRepository& roles;
  store::ScannersRepository& scanners;
  store::ApiKeysRepository& apiKeys;
  const Profile& profile;
  const RoleAdministration& roleAdministration;
  const UserAdministration& userAdministration;
  const ApiKeys& apiKeyAdministration;
};
const AccountsObjects& ProcessAccounts();

}  // namespace accounts
