#include "hub/devicecommands.hpp"

#include <array>

#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "devices/scanners.hpp"
#include "hub/bodyfields.hpp"

namespace hub {

namespace {

constexpr std::array<BodyField, 1> scannerIdFields = {{{"ScannerId", FieldType::String}}};

}  // namespace

std::vector<Command> DeviceCommands() {
  return {Command{.cmd = base::ReceivedCmd::ScannersUseScanners,
                  .permission = base::permission::kUseScanners,
                  .fields = scannerIdFields,
                  .handle =
                      [](const Sender& sender, const boost::json::object& body) {
                        devices::ScannersUpdateScannerUsedByUserId(sender.userId, StringField(body, "ScannerId"));
                      }},
          Command{.cmd = base::ReceivedCmd::ScannersDisconnectScanner,
                  .permission = base::permission::kUseScanners,
                  .fields = scannerIdFields,
                  .handle = [](const Sender&, const boost::json::object& body) {
                    devices::ScannersUpdateScannerUsedByUserId("", StringField(body, "ScannerId"));
                  }}};
}

}  // namespace hub
