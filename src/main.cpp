// Process entry: the settings and the console log first, then the application, which prepares
// everything in a fixed order and serves until it is stopped.
#include "app/application.hpp"
#include "app/startupfiles.hpp"
#include "logs/console.hpp"
#include "settings/settings.hpp"

int main() {
  app::PrintLine("Server is starting...");
  app::CreateEnvConfigFileIfNotExists();
  settings::Settings settings;
  try {
    settings = settings::Load();
  } catch (const settings::InvalidSetting& invalid) {
    logs::Fatal(invalid.what());
  }
  logs::InitLogger(settings.Debug, settings.ColorizedOutput);
  app::Application application(std::move(settings));
  return application.Run();
}
