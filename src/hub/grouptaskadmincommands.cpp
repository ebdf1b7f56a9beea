/*
 * Passes the sender's user id and the checked body fields on to the workflows; the fields must
 * have passed the row's check, because StringField does not test them.
 */
#include "hub/grouptaskadmincommands.hpp"
#include "hub/bodyfields.hpp"

namespace hub {

void HandleReloadGroupTasks(const workflows::Reload& reload, const Sender& sender, const boost::json::object& body) {
  reload.ReloadCategory(sender.userId, StringField(body, "category"));
}

void HandleInstallPythonPackages(const workflows::PythonPackages& packages, const Sender& sender,
                                 const boost::json::object& body) {
  packages.InstallGroup(sender.userId, StringField(body, "category"), StringField(body, "groupId"));
}

}  // namespace hub
