#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace realtime {

// The payload of one compressed WebSocket message (permessage-deflate) whose sender keeps no
// context between messages: `text` as one raw deflate stream ended by a sync flush, without the
// flush's closing 00 00 ff ff, which the receiver adds back. It needs the receiver's full window
// of 32 KiB. None when zlib fails (or the text passes 4 GiB): the message then goes uncompressed.
std::optional<std::string> DeflateMessage(std::string_view text);

}  // namespace realtime
