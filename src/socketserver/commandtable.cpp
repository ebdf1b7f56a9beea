#include "socketserver/commandtable.hpp"

#include <algorithm>
#include <array>

#include "modules/utils/globals.hpp"
#include "socketserver/tasklocking.hpp"

namespace socketserver {

namespace {

const std::array commands = {
    Command{utils::ReceivedCmdTaskLocking, {}, TaskLockingFields, HandleTaskLocking},
};

}  // namespace

const Command* FindCommand(int64_t cmd) {
  auto found = std::ranges::find(commands, cmd, &Command::cmd);
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace socketserver
