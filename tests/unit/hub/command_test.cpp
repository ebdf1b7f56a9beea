/*
 * Runs single commands through RunCommand with a recording permission check and a recording
 * handler, then builds the served command table and looks up its rows. A command passes through
 * finding its category if it needs one, asking for the permission, checking the fields and calling
 * the handler. The first step that fails decides the outcome, and the handler is not reached. The
 * tests read that order from what was asked and what was handled.
 */
#include "hub/command.hpp"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <array>
#include <vector>

#include "accounts/permissions.hpp"
#include "hub/accountcommands.hpp"
#include "hub/commandtable.hpp"
#include "hub/devicecommands.hpp"
#include "hub/workflowcommands.hpp"

namespace {

using hub::Command;
using hub::CommandOutcome;
using hub::FieldType;
using hub::PermissionCheck;
using hub::RunCommand;
using hub::Sender;

// Global because recordHandled is a free function with no fixture to write to. It outlives each
// test, so SetUp has to empty it.
std::vector<std::string> handled;

// Reads the name without a check of its own, relying on nameField: a body whose name is missing or
// not a string ends as Malformed before the handler is called.
void recordHandled(const Sender& sender, const boost::json::object& body) {
  handled.push_back(sender.userId + " " + std::string(body.at("name").as_string()));
}

constexpr std::array<hub::BodyField, 1> nameField = {{{"name", FieldType::String}}};

// Stands in for the role lookups: records every question and answers with `grant`.
struct Permissions {
  bool grant = true;
  std::vector<std::string> asked;

  // Both functions keep a pointer to this object, so it must outlive the returned check. A plain
  // question is recorded as two words and a category question as three, which shows which of the
  // two lookups was used.
  PermissionCheck check() {
    return {[this](const std::string& user, const std::string& permission) {
              asked.push_back(user + " " + permission);
              return grant;
            },
            [this](const std::string& user, std::string_view permission, std::string_view category) {
              asked.push_back(user + " " + std::string(permission) + " " + std::string(category));
              return grant;
            }};
  }
};

class RunCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { handled.clear(); }

  CommandOutcome run(const Command& command, const char* body) {
    // The parsed body is a temporary that lives until RunCommand returns, so a handler has to copy
    // what it wants to keep. The questions in permissions add up over several runs within one
    // test.
    return RunCommand(command, sender, boost::json::parse(body).as_object(), permissions.check());
  }

  Sender sender{"user-1", "session-digest"};
  Permissions permissions;
};

TEST_F(RunCommandTest, ChecksAPlainPermissionThenTheFieldsThenHandles) {
  // The command is handed over directly, so the number 99 needs no row in a table.
  Command command{base::ReceivedCmd(99), "admin_area.roles.update_role", nameField, recordHandled};
  EXPECT_EQ(run(command, R"({"name":"n"})"), CommandOutcome::Handled);
  EXPECT_EQ(permissions.asked, std::vector<std::string>{"user-1 admin_area.roles.update_role"});
  EXPECT_EQ(handled, std::vector<std::string>{"user-1 n"});
}

TEST_F(RunCommandTest, ARefusalComesBeforeTheFieldChecksAndChangesNothing) {
  permissions.grant = false;
  Command command{base::ReceivedCmd(99), "admin_area.roles.update_role", nameField, recordHandled};
  // The name has the wrong type as well, so the outcome Refused instead of Malformed shows that
  // the permission is asked first.
  EXPECT_EQ(run(command, R"({"name":5})"), CommandOutcome::Refused);
  EXPECT_TRUE(handled.empty());
}

TEST_F(RunCommandTest, AMissingOrMistypedFieldIsMalformedAfterThePermission) {
  Command command{base::ReceivedCmd(99), "admin_area.roles.update_role", nameField, recordHandled};
  EXPECT_EQ(run(command, R"({"name":5})"), CommandOutcome::Malformed);
  EXPECT_EQ(run(command, R"({})"), CommandOutcome::Malformed);
  // One question for each run: the permission was asked both times before the fields were found
  // wanting.
  EXPECT_EQ(permissions.asked.size(), 2u);
  EXPECT_TRUE(handled.empty());
}

TEST_F(RunCommandTest, ACategoryPermissionIsCheckedForTheBodysCategory) {
  Command command{base::ReceivedCmd(99), "group_tasks.overview.XY.reload_group_config", nameField, recordHandled};
  EXPECT_EQ(run(command, R"({"category":"Lab","name":"n"})"), CommandOutcome::Handled);
  // The permission goes to the lookup with its XY still in place; the category travels beside it
  // as an argument of its own.
  EXPECT_EQ(permissions.asked, std::vector<std::string>{"user-1 group_tasks.overview.XY.reload_group_config Lab"});
}

TEST_F(RunCommandTest, ACategoryPermissionWithoutAStringCategoryIsMalformedWithoutAsking) {
  Command command{base::ReceivedCmd(99), "group_tasks.overview.XY.new_task", nameField, recordHandled};
  // A category of another type or null counts the same as a missing one. The name is valid in each
  // body, so the field table cannot be the cause.
  for (const char* body : {R"({"name":"n"})", R"({"category":3,"name":"n"})", R"({"category":null,"name":"n"})"}) {
    EXPECT_EQ(run(command, body), CommandOutcome::Malformed) << body;
  }
  EXPECT_TRUE(permissions.asked.empty());
  EXPECT_TRUE(handled.empty());
}

TEST_F(RunCommandTest, ACategoryFoundElsewhereReplacesTheBodysAndNoneFoundChangesNothing) {
  // Stands in for a category kept elsewhere. It answers for the name "known" alone; an empty
  // result makes the command Unknown.
  auto stored = [](const boost::json::object& body) -> std::optional<std::string> {
    if (body.at("name") == "known") return "Stored";
    return std::nullopt;
  };
  Command command{base::ReceivedCmd(99), "group_tasks.overview.XY.new_task", nameField, recordHandled, stored};
  EXPECT_EQ(run(command, R"({"category":"Named","name":"known"})"), CommandOutcome::Handled);
  // The body says "Named", yet the question is about "Stored": a sender cannot choose the category
  // that its permission is checked for.
  EXPECT_EQ(permissions.asked, std::vector<std::string>{"user-1 group_tasks.overview.XY.new_task Stored"});
  EXPECT_EQ(run(command, R"({"category":"Named","name":"unknown"})"), CommandOutcome::Unknown);
  EXPECT_EQ(handled, std::vector<std::string>{"user-1 known"});
}

TEST_F(RunCommandTest, ACommandWithoutPermissionAsksNothing) {
  // An empty permission means that neither lookup is called, so the handler runs for any sender
  // whose fields are valid.
  Command command{base::ReceivedCmd(99), {}, nameField, recordHandled};
  EXPECT_EQ(run(command, R"({"name":"n"})"), CommandOutcome::Handled);
  EXPECT_TRUE(permissions.asked.empty());
}

// The table the server serves, built from the three areas as the application builds it. Nothing
// here is opened: the database, folders and logs are only touched when a command runs.
struct ServedCommands {
  // The members are built from top to bottom, and many are given earlier ones, so a member has to
  // stay below those it is built from.
  store::Database unopened;
  store::UsersRepository users{unopened};
  store::RolesRepository roles{unopened};
  store::ScannersRepository scanners{unopened};
  store::ApiKeysRepository apiKeys{unopened};
  realtime::Registry registry;
  realtime::Delivery delivery{registry, users, roles};
  base::SystemClock clock;
  logs::Catalogues catalogues;
  logs::ActivityLog log{{}, catalogues, clock};
  accounts::Permissions permissions{users, roles};
  accounts::PermissionCatalogue permissionCatalogue{roles, users, clock};
  accounts::Profile profile{users, delivery, log, clock};
  accounts::RoleAdministration roleAdministration{roles, permissionCatalogue, delivery, log, clock};
  accounts::UserAdministration userAdministration{users, scanners, permissions, delivery, log, clock, "avatars/"};
  accounts::ApiKeys apiKeyAdministration{apiKeys, delivery, log, clock};
  devices::Scanners scannerUse{scanners, delivery, log};
  settings::FolderPaths folders;
  metrics::Metrics metrics;
  workflows::Workflows workflows{unopened, folders, delivery, permissionCatalogue, log, clock, metrics};
  // Last, because the lambda runs at once and passes on the workflows, the account parts and the
  // scanners, which have to exist by then. The rows of the three areas are moved into one list.
  hub::CommandTable table{[this] {
    std::vector<Command> commands = hub::WorkflowCommands(workflows);
    for (auto& command : hub::AccountCommands(profile, roleAdministration, userAdministration, apiKeyAdministration))
      commands.push_back(std::move(command));
    for (auto& command : hub::DeviceCommands(scannerUse)) commands.push_back(std::move(command));
    return commands;
  }()};
};

TEST(CommandTable, KnowsEveryDashboardCommandWithItsPermission) {
  ServedCommands served;
  for (int64_t cmd = 1; cmd <= 22; ++cmd) {
    const Command* command = served.table.Find(cmd);
    ASSERT_NE(command, nullptr) << cmd;
    // Compares the number in the row with the one looked up, so a row found under the wrong number
    // fails as well.
    EXPECT_EQ(command->cmd, base::ReceivedCmd(cmd));
    EXPECT_NE(command->handle, nullptr) << cmd;
  }
  EXPECT_TRUE(served.table.Find(5)->permission.empty());  // task locking
  struct Case {
    int64_t cmd;
    std::string_view permission;
  };
  for (const auto& c : std::vector<Case>{{1, "group_tasks.overview.XY.new_task"},
                                         {2, "group_tasks.overview.XY.new_task"},
                                         {3, "group_tasks.overview.XY.new_task"},
                                         {7, "admin_area.roles.create_new_role"},
                                         {16, "scanner.use_scanners"},
                                         {18, "group_tasks.overview.XY.reload_group_config"},
                                         {22, "group_tasks.install_global_python_packages"}}) {
    EXPECT_EQ(served.table.Find(c.cmd)->permission, c.permission) << c.cmd;
  }
  // 0 and 23 are the nearest numbers outside the range of 1 to 22. A lookup that finds nothing
  // answers with a null pointer.
  for (int64_t cmd : {-1, 0, 23, 1000}) EXPECT_EQ(served.table.Find(cmd), nullptr) << cmd;
  // Steps are run under the permission of the category stored with the group task.
  for (int64_t cmd : {2, 3}) EXPECT_NE(served.table.Find(cmd)->categoryOf, nullptr) << cmd;
}

}  // namespace
