/*
 * Builds the server's parts, connects them and takes them through start, service and shutdown. The
 * constructor wires repositories, administrations, hub and HTTP server together, mostly by
 * reference; Run then prepares files and database, starts the background parts, opens the port
 * last and waits for a stop signal. Dashboard commands reach the hub through the server's upgrade
 * to WebSocket, while the hub hands blocking work back to the server. Shutdown depends on order:
 * the hub must outlast the dashboards, whose departures it still records.
 */
#include "app/application.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/pythonvenv.hpp"
#include "app/servicemanager.hpp"
#include "app/startupfiles.hpp"
#include "hub/accountcommands.hpp"
#include "hub/devicecommands.hpp"
#include "hub/workflowcommands.hpp"
#include "logs/console.hpp"
#include "platform/signals/stopsignals.hpp"
#include "realtime/goingaway.hpp"
#include "routes/router.hpp"
#include "settings/stepenvironment.hpp"
#include "wsserver/server.hpp"

// The process environment as POSIX provides it; a program has to declare it itself.
extern char** environ;

namespace app {

namespace {

// A dashboard that never answers its close frame is cut after the close handshake's limit
// (wsserver::WebSocketOptions::closeTimeout, 5 s); the margin lets the hub record its departure
// before the hub stops.
constexpr std::chrono::seconds dashboardsLeaveLimit{6};
// Waiting for a stop signal is bounded like every wait; serving simply goes on after each period.
constexpr std::chrono::minutes stopSignalWait{1};

// A second signal while the server stops ends the steps without their grace period.
signals::StopSignals stopSignalsFor(workflows::Runner& runner) {
  // The callback keeps a reference to the runner, so the runner must outlive the returned object.
  // Without working signal handling the server could not be stopped in order, so a failure ends
  // the start-up.
  try {
    return signals::StopSignals([&runner] { runner.SkipGrace(); });
  } catch (const std::system_error& error) {
    logs::Fatal(error.what());
  }
}

// Gives the hub two functions in place of the permissions object. Both hold it by reference, so it
// has to outlive the hub's use of them.
hub::PermissionCheck permissionCheck(const accounts::Permissions& permissions) {
  return {
      .has = [&permissions](const std::string& userId,
                            const std::string& permission) { return permissions.HasPermission(userId, permission); },
      .hasXY =
          [&permissions](const std::string& userId, std::string_view permissionTemplate, std::string_view category) {
            return permissions.HasXYPermission(userId, permissionTemplate, category);
          }};
}

// The endpoint's defaults, with the periods the settings give.
wsserver::WebSocketOptions webSocketOptions(const settings::Settings& settings, metrics::Metrics& metrics) {
  // A period missing from the settings keeps its default, so a single setting can also clash with
  // the other's default in the check below. Equal values are refused too: 30 and 30 end the
  // start-up, 30 and 60 pass.
  wsserver::WebSocketOptions options;
  options.metrics = &metrics;
  if (settings.WsPingSeconds) options.pingAfter = std::chrono::seconds(*settings.WsPingSeconds);
  if (settings.WsIdleSeconds) options.idleLimit = std::chrono::seconds(*settings.WsIdleSeconds);
  // Otherwise a dashboard that only listens would be dropped before it was ever asked for a pong.
  if (options.pingAfter >= options.idleLimit) logs::Fatal("WS_PING_SECONDS must be less than WS_IDLE_SECONDS");
  return options;
}

// What the settings give the runs of steps and pip3: the environment without the server's secrets.
workflows::RunnerOptions runnerOptions(const settings::Settings& settings) {
  // A timeout of 0 is turned into an empty option, meaning no default limit, instead of a limit of
  // zero seconds.
  return {.concurrency = settings.StepConcurrency,
          .stopGrace = std::chrono::seconds(settings.StepStopGraceSeconds),
          .defaultTimeoutSeconds =
              settings.StepTimeoutSeconds ? std::optional<double>(settings.StepTimeoutSeconds) : std::nullopt,
          .environment = settings::StepEnvironment(environ, settings.StepEnvironmentPassthrough),
          .python = PythonProgramsIn(settings.PythonVenv).python};
}

workflows::PackageInstallOptions packageInstallOptions(const settings::Settings& settings) {
  // The grace period and the environment are those of the steps; only the time limit is separate.
  // pip and python come from the same virtual environment, so steps can import what is installed
  // here.
  return {.timeLimit = std::chrono::seconds(settings.PipTimeoutSeconds),
          .grace = std::chrono::seconds(settings.StepStopGraceSeconds),
          .environment = settings::StepEnvironment(environ, settings.StepEnvironmentPassthrough),
          .pip = PythonProgramsIn(settings.PythonVenv).pip};
}

// Takes the lists by value so that the commands can be moved out; their order within and across
// the areas is kept.
std::vector<hub::Command> concatenated(std::vector<std::vector<hub::Command>> areas) {
  std::vector<hub::Command> commands;
  for (auto& area : areas)
    for (auto& command : area) commands.push_back(std::move(command));
  return commands;
}

}  // namespace

// C++ initialises members in the order the class declares them, not in the order of this list. A
// part that uses another one in its constructor must therefore be declared after it, and
// destruction runs the other way round. The callbacks that capture this are meant for later calls,
// when all members exist.
Application::Application(settings::Settings settings)
    : settings_(std::move(settings)),
      activityLog_({settings_.FolderPaths.LogsSystem, settings_.FolderPaths.LogsGroupTasks}, catalogues_, clock_),
      users_(database_),
      roles_(database_),
      scanners_(database_),
      apiKeys_(database_),
      equipment_(database_),
      delivery_(registry_, users_, roles_),
      presence_(registry_, delivery_, users_),
      permissions_(users_, roles_),
      permissionCatalogue_(roles_, users_, clock_),
      profile_(users_, delivery_, activityLog_, clock_),
      roleAdministration_(roles_, permissionCatalogue_, delivery_, activityLog_, clock_),
      userAdministration_(users_, scanners_, permissions_, delivery_, activityLog_, clock_,
                          settings_.FolderPaths.PublicStatic + "avatars/"),
      apiKeyAdministration_(apiKeys_, delivery_, activityLog_, clock_),
      scannerUse_(scanners_, delivery_, activityLog_),
      inventory_(settings_.InventoryUrl, settings_.InventoryToken, {}),
      loginFailures_(clock_, {.failuresAllowed = settings_.LoginFailureLimit}),
      workflows_(database_, settings_.FolderPaths, delivery_, permissionCatalogue_, activityLog_, clock_, metrics_,
                 runnerOptions(settings_), packageInstallOptions(settings_)),
      snapshot_(users_, roles_, scanners_, apiKeys_, registry_, permissions_,
                {.categoryGroups = [this] { return workflows_.categoryGroups.Sorted(); },
                 .groupTasks = [this]() -> std::optional<std::vector<records::GroupTasks>> {
                   // A failed query gives an empty optional and not an empty list, so the snapshot
                   // can tell a failure from a server without group tasks.
                   auto groupTasks = workflows_.groupTasks.AllGroupTasks();
                   if (!groupTasks.LogFailure("Failed to get group tasks")) return std::nullopt;
                   return std::move(*groupTasks);
                 },
                 .eachGroupTaskStep = [this](const auto& onStep) { return workflows_.stepSnapshot.EachStep(onStep); }}),
      commands_(
          concatenated({hub::WorkflowCommands(workflows_),
                        hub::AccountCommands(profile_, roleAdministration_, userAdministration_, apiKeyAdministration_),
                        hub::DeviceCommands(scannerUse_)})),
      hub_(registry_, users_, presence_, delivery_,
           {.shared = [this] { return snapshot_.BuildShared(); },
            .forUser = [this](const std::string& userId, const hub::UserRows& rows,
                              const hub::SharedState& shared) { return snapshot_.Build(userId, rows, shared); }},
           commands_, permissionCheck(permissions_), activityLog_, clock_, metrics_,
           // The server is built after the hub, which posts only once both have started.
           [this](std::function<void()> work) { server_.PostBlockingWork(std::move(work)); }),
      server_(
          [this] {
            // Options that are not set here keep the HTTP server's defaults, among them the
            // connection limit when the settings give none. The check of the WebSocket periods
            // runs here as well, so a bad pair ends the program before prepare touches files or
            // database.
            http::ServerOptions options;
            options.host = settings_.Host;
            options.port = settings_.Port;
            options.requestLog = settings_.Debug;
            options.publicFolder = settings_.FolderPaths.PublicStatic;
            options.upgrade = wsserver::WebSocketServer(hub_, webSocketOptions(settings_, metrics_));
            options.metrics = &metrics_;
            if (settings_.MaxConnections) options.maxConnections = *settings_.MaxConnections;
            return options;
          }(),
          [this] {
            // The avatar folder must be the same path that userAdministration_ received above. The
            // metrics are passed as a function because sampling reads server_, which is still
            // being constructed at this point.
            http::Router router;
            routes::SetupRoutes(router, {.database = database_,
                                         .users = users_,
                                         .scanners = scanners_,
                                         .apiKeys = apiKeys_,
                                         .equipment = equipment_,
                                         .groupTasks = workflows_.groupTasks,
                                         .delivery = delivery_,
                                         .presence = presence_,
                                         .permissions = permissions_,
                                         .inventory = inventory_,
                                         .categoryGroups = workflows_.categoryGroups,
                                         .runner = workflows_.runner,
                                         .log = activityLog_,
                                         .clock = clock_,
                                         .avatarFolder = settings_.FolderPaths.PublicStatic + "avatars/",
                                         .loginFailures = loginFailures_,
                                         .metrics = metrics_,
                                         .metricsToken = settings_.MetricsToken,
                                         .sampleMetrics = [this] { return sampleMetrics(); }});
            return router;
          }()),
      stepLockTicker_(server_, workflows_.stepLocks, delivery_, clock_),
      retention_(settings_, clock_) {}

// Everything that has to be in place before the first part starts. The order matters: directories
// come before the files in them, and the category groups and the database before the permissions
// that depend on both.
void Application::prepare() {
  if (settings::IsDockerMode()) {
    PrintLine("Waiting for mariadb docker");
    // A fixed wait for the database container; nothing is probed, so each start in Docker mode
    // takes these ten seconds longer.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    CopySwaggerFolder(settings_.FolderPaths);
  }
  CreateServerDirectoriesIfNotExists(settings_.FolderPaths);
  CreateLogLanguageFilesIfNotExist(settings_);
  CreatePythonVenvIfNotExists(settings_.PythonVenv);
  // The activity log was built with these catalogues while they were still unfilled, so they are
  // loaded before its first entries.
  catalogues_.system = logs::LoadCatalogue(settings_.LogLanguageSystem);
  catalogues_.groupTasks = logs::LoadCatalogue(settings_.LogLanguageGroupTasks);
  activityLog_.Add(logs::SystemEntry::ServerStarted);
  activityLog_.Add(logs::GroupTasksEntry::ServerStarted);
  workflows_.groupsFolder.LoadInto(workflows_.categoryGroups);
  store::InitDatabase(database_, settings_.MariaDB);
  // Needs the database, and has to come before Run starts the runner: at this point no run of this
  // process can be mistaken for an interrupted one.
  workflows_.recovery.RecoverInterruptedRuns();
  // The permission catalogue takes plain names; a category left out here would have its
  // permissions revoked from every role as outdated.
  std::vector<std::string> categories;
  for (const auto& categoryGroup : workflows_.categoryGroups.All()) categories.push_back(categoryGroup.Category);
  permissionCatalogue_.CreateMasterRoleIfNotExist(categories, settings_.MasterAccountInitialPassword);
}

// Returns the exit code: 0 after a stop signal, 1 when the port could not be opened. The signals
// are taken over only after prepare, so this orderly stop does not cover the preparation.
int Application::Run() {
  prepare();
  signals::StopSignals stopSignals = stopSignalsFor(workflows_.runner);
  // The server comes last, so that the first connection already finds a running hub and runner.
  workflows_.runner.Start();
  hub_.Start();
  stepLockTicker_.Start();
  retention_.Start();
  // An empty string means success. On failure no dashboard has connected yet, so the parts are
  // stopped directly, without the farewell in stopServing.
  if (std::string error = server_.Start(); !error.empty()) {
    spdlog::error("Failed to listen on {}:{}: {}", settings_.Host, settings_.Port, error);
    stopParts();
    return 1;
  }
  // With PORT=0 this line is the only place that tells which port was taken.
  spdlog::info("Listening on {}:{}", settings_.Host, server_.Port());
  // Reported only now that the port is open, so whoever waits for readiness can connect at once.
  NotifyReady();
  while (!stopSignals.WaitForFirst(stopSignalWait)) continue;
  stopServing();
  return 0;
}

metrics::Sampled Application::sampleMetrics() const {
  // Read once, so that both database figures come from the same look at the pool. The other values
  // are read one after another and may differ by a moment.
  const store::Database::PoolUse pool = database_.Pool();
  return {.openConnections = server_.OpenConnections(),
          .registeredDashboards = registry_.Clients().size(),
          .hubQueueLength = hub_.QueueLength(),
          .stepsRunning = workflows_.liveOutputs.Running(),
          .databaseConnectionsInUse = pool.inUse,
          .databaseWaits = pool.waits};
}

// The orderly way out after a stop signal: no new connections, then the dashboards leave, then the
// runs end, and only then the parts themselves stop.
void Application::stopServing() {
  spdlog::info("Server is stopping");
  NotifyStopping();
  // Comes before the dashboards are closed; otherwise new ones could join while the others are
  // being sent away.
  server_.StopAccepting();
  // An installation holds the hub, which must take the dashboards' unregistrations.
  workflows_.pythonPackages.Stop();
  // The hub still runs: it takes each dashboard's unregistration (last online, presence) as usual.
  if (!realtime::CloseEveryDashboard(registry_, dashboardsLeaveLimit)) {
    // The limit is one second above the five of the close handshake, so normally even a silent
    // dashboard is gone by then. The shutdown goes on in either case.
    spdlog::warn("Dropping the dashboards that did not close within {} s", dashboardsLeaveLimit.count());
  }
  // Stopped while hub and server still run, so the last results of the steps can still be
  // delivered.
  workflows_.runner.Stop();
  stopParts();
}

// Shared by the orderly stop and the failed start, so it must cope with a server that never
// listened and with a runner that stopServing has already stopped.
void Application::stopParts() {
  retention_.Stop();
  // The ticker works with the server and the delivery, so it ends before the server does.
  stepLockTicker_.Stop();
  // The server goes before the hub, because its connections feed the hub until they are closed.
  server_.Stop();
  hub_.Stop();
  workflows_.runner.Stop();
}

}  // namespace app
