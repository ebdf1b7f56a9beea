/*
 * Writes each console record either as a short coloured line or as a JSON object. Both forms take
 * their level names from one table and append straight to the buffer spdlog passes in. Only the
 * JSON form adds the fields of the logging thread. Each form ends its own line, since the sink
 * adds no line feed.
 */
#include "logs/consoleformat.hpp"

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <ctime>
#include <span>
#include <string_view>

#include "logs/logfields.hpp"

namespace logs {

namespace {

struct LevelNames {
  std::string_view word;
  std::string_view abbreviation;
};

LevelNames levelNames(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
      return {"trace", "TRC"};
    case spdlog::level::debug:
      return {"debug", "DBG"};
    case spdlog::level::info:
      return {"info", "INF"};
    case spdlog::level::warn:
      return {"warn", "WRN"};
    case spdlog::level::err:
      return {"error", "ERR"};
    // Takes in critical, the level above err.
    default:
      return {"fatal", "FTL"};
  }
}

void append(spdlog::memory_buf_t& dest, std::string_view text) { dest.append(text.data(), text.data() + text.size()); }

// Serializing adds the quotes and escapes, so a line feed inside a message becomes \n and the
// record stays on one line.
void appendJsonText(spdlog::memory_buf_t& dest, std::string_view text) {
  append(dest, boost::json::serialize(boost::json::string(text)));
}

// Each name once: of fields with the same name, the one of the innermost scope.
void appendFields(spdlog::memory_buf_t& dest) {
  std::span<const Field> fields = CurrentFields();
  for (auto field = fields.begin(); field != fields.end(); ++field) {
    // Relies on fields being ordered from outer to inner scope: a=1, b=2, a=3 is written as b=2,
    // a=3.
    bool hidden = std::any_of(field + 1, fields.end(), [&](const Field& inner) { return inner.key == field->key; });
    if (hidden) continue;
    // The comma can come first because the message always precedes the fields.
    append(dest, ",");
    appendJsonText(dest, field->key);
    append(dest, ":");
    append(dest, boost::json::serialize(field->value));
  }
}

}  // namespace

void ColoredLineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
  std::time_t seconds = spdlog::log_clock::to_time_t(msg.time);
  std::tm local{};
  // Fills a local buffer, unlike localtime, whose result is shared between threads.
  localtime_r(&seconds, &local);
  // The text takes 9 characters and a terminator; strftime returns the length without the
  // terminator.
  char clock[16];
  size_t length = std::strftime(clock, sizeof clock, "%H:%M:%S ", &local);
  append(dest, std::string_view(clock, length));
  // The range holds offsets into dest, so each end is taken right around the level. spdlog
  // declares both members mutable, which allows setting them on a const message.
  msg.color_range_start = dest.size();
  append(dest, levelNames(msg.level).abbreviation);
  msg.color_range_end = dest.size();
  append(dest, " ");
  append(dest, std::string_view(msg.payload.data(), msg.payload.size()));
  append(dest, "\n");
}

// A fresh object is a full copy, as the formatter has no state.
std::unique_ptr<spdlog::formatter> ColoredLineFormatter::clone() const {
  return std::make_unique<ColoredLineFormatter>();
}

void JsonLineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(msg.time.time_since_epoch()).count();
  append(dest, R"({"level":")");
  append(dest, levelNames(msg.level).word);
  append(dest, R"(","time":)");
  append(dest, std::to_string(seconds));
  append(dest, R"(,"message":)");
  appendJsonText(dest, std::string_view(msg.payload.data(), msg.payload.size()));
  appendFields(dest);
  append(dest, "}\n");
}

std::unique_ptr<spdlog::formatter> JsonLineFormatter::clone() const { return std::make_unique<JsonLineFormatter>(); }

}  // namespace logs
