/*
 * Builds the rows that turn scanner commands into calls of Scanners::SetUser. The handlers capture
 * the scanners by reference, so that object must outlive the rows.
 */
#include "hub/devicecommands.hpp"

#include <array>

#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "devices/scanners.hpp"
#include "hub/bodyfields.hpp"

namespace hub {

namespace {

// The rows keep a span over this array, not a copy, so it needs static storage.
constexpr std::array<BodyField, 1> scannerIdFields = {{{"ScannerId", FieldType::String}}};

}  // namespace

std::vector<Command> DeviceCommands(const devices::Scanners& scanners) {
  return {Command{.cmd = base::ReceivedCmd::ScannersUseScanners,
                  .permission = base::permission::kUseScanners,
                  .fields = scannerIdFields,
                  .handle =
                      [&scanners](const Sender& sender, const boost::json::object& body) {
                        // The user comes from the connection and only the scanner from the body.
                        // RunCommand has checked the field by now, as StringField requires.
                        scanners.SetUser(sender.userId, StringField(body, "ScannerId"));
                      }},
          Command{.cmd = base::ReceivedCmd::ScannersDisconnectScanner,
                  .permission = base::permission::kUseScanners,
                  .fields = scannerIdFields,
                  .handle = [&scanners](const Sender&, const boost::json::object& body) {
                    scanners.SetUser("", StringField(body, "ScannerId"));
                  }}};
}

}  // namespace hub
