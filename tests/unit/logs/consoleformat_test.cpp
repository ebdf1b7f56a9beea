/*
 * Checks the two console line forms and the logger that prints them. The format tests hand a fixed
 * log_msg straight to a formatter and compare the text, while the ConsoleLogger tests go through
 * spdlog's default logger, which the whole process shares. A FieldScope adds named values to JSON
 * lines for as long as it lives and on its own thread only.
 */
#include "logs/consoleformat.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "logs/console.hpp"
#include "logs/logfields.hpp"
#include "support/logtestsupport.hpp"

namespace logs {
namespace {

// Runs the test in UTC so the clock of the coloured form is known.
class UtcZone {
 public:
  UtcZone() {
    // A copy is kept because setenv may invalidate the pointer from getenv.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~UtcZone() {
    // An unset TZ is removed again, since an empty value is not the same as none.
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// The added 900 ms show that both forms cut to the whole second and do not round. The record only
// refers to the text, so the text must outlive it.
spdlog::details::log_msg messageAt(std::int64_t unixSeconds, spdlog::level::level_enum level, std::string_view text) {
  auto time = spdlog::log_clock::time_point(std::chrono::seconds(unixSeconds) + std::chrono::milliseconds(900));
  return spdlog::details::log_msg(time, spdlog::source_loc{}, "console", level, text);
}

TEST(ConsoleFormat, ColoredLineHasClockLevelAndMessage) {
  UtcZone utc;
  ColoredLineFormatter formatter;
  struct Case {
    spdlog::level::level_enum level;
    const char* expected;
  };
  for (const Case& c :
       {Case{spdlog::level::debug, "22:13:20 DBG ready {x}\n"}, Case{spdlog::level::info, "22:13:20 INF ready {x}\n"},
        Case{spdlog::level::warn, "22:13:20 WRN ready {x}\n"}, Case{spdlog::level::err, "22:13:20 ERR ready {x}\n"}}) {
    // 1700000000 is 80000 seconds past midnight UTC: 22 hours take 79200, 13 minutes 780, and 20
    // seconds remain. The braces in the text must come out as they are and not act as a
    // placeholder.
    auto msg = messageAt(1700000000, c.level, "ready {x}");
    spdlog::memory_buf_t out;
    formatter.format(msg, out);
    EXPECT_EQ(fmt::to_string(out), c.expected);
    // The clock and its space fill positions 0 to 8, so the level starts at 9, and 12 is one past
    // its end.
    EXPECT_EQ(msg.color_range_start, 9u);  // only the level is coloured
    EXPECT_EQ(msg.color_range_end, 12u);
  }
}

TEST(ConsoleFormat, JsonLineIsOneEscapedObject) {
  JsonLineFormatter formatter;
  auto msg = messageAt(1700000000, spdlog::level::warn, "say \"hi\"\n\\ <b>\t");
  spdlog::memory_buf_t out;
  formatter.format(msg, out);
  EXPECT_EQ(fmt::to_string(out), R"({"level":"warn","time":1700000000,"message":"say \"hi\"\n\\ <b>\t"})"
                                 "\n");

  auto err = messageAt(5, spdlog::level::err, "");
  spdlog::memory_buf_t errOut;
  formatter.format(err, errOut);
  EXPECT_EQ(fmt::to_string(errOut), "{\"level\":\"error\",\"time\":5,\"message\":\"\"}\n");
}

std::string jsonLine(const spdlog::details::log_msg& msg) {
  JsonLineFormatter formatter;
  spdlog::memory_buf_t out;
  formatter.format(msg, out);
  return fmt::to_string(out);
}

TEST(ConsoleFormat, JsonLineCarriesTheFieldsOfTheOpenScopes) {
  auto msg = messageAt(5, spdlog::level::info, "m");
  {
    FieldScope run{{"groupTaskId", "g-1"}, {"taskStepId", "outer"}};
    EXPECT_EQ(jsonLine(msg), R"({"level":"info","time":5,"message":"m","groupTaskId":"g-1","taskStepId":"outer"})"
                             "\n");
    {
      // The inner value of a name stands in for the outer one; values keep their JSON type.
      FieldScope step{{"taskStepId", "in\"ner"}, {"status", std::uint8_t{4}}};
      // The replaced taskStepId keeps its outer position, the new name goes to the end, and the
      // uint8_t 4 prints as a number, not as a character.
      EXPECT_EQ(jsonLine(msg),
                R"({"level":"info","time":5,"message":"m","groupTaskId":"g-1","taskStepId":"in\"ner","status":4})"
                "\n");
    }
    EXPECT_EQ(jsonLine(msg), R"({"level":"info","time":5,"message":"m","groupTaskId":"g-1","taskStepId":"outer"})"
                             "\n");
  }
  EXPECT_EQ(jsonLine(msg), R"({"level":"info","time":5,"message":"m"})"
                           "\n");
}

TEST(ConsoleFormat, ColoredLineLeavesTheFieldsOut) {
  UtcZone utc;
  FieldScope fields{{"userId", "u-1"}, {"path", "/tmp/a"}};
  ColoredLineFormatter formatter;
  auto msg = messageAt(1700000000, spdlog::level::info, "ready");
  spdlog::memory_buf_t out;
  formatter.format(msg, out);
  EXPECT_EQ(fmt::to_string(out), "22:13:20 INF ready\n");
}

TEST(ConsoleLogger, FieldsOfALogCallBelongToItsLineAndThread) {
  logtest::ConsoleCapture console(logtest::ConsoleCapture::Form::Json);
  FieldScope user{{"userId", "u-1"}};
  // The braced list holds fields for this line alone; they follow those of the open scope, and the
  // line logged later has no error field.
  Error({{"error", "gone away"}}, "{}, err: {}", "Failed to read group task", "gone away");
  // Another thread does not see this thread's scope.
  std::thread([] { spdlog::warn("from elsewhere"); }).join();
  spdlog::info("after");
  // Each search text runs from the message to the closing brace, so an extra field would make it
  // miss.
  std::string text = console.text();
  EXPECT_NE(text.find(R"("message":"Failed to read group task, err: gone away","userId":"u-1","error":"gone away"})"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("message":"from elsewhere"})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("message":"after","userId":"u-1"})"), std::string::npos) << text;
}

TEST(ConsoleLogger, LevelFollowsDebugSetting) {
  // Declared before the loop so that it is destroyed after the last InitLogger call, which changes
  // the process-wide logger.
  logtest::ConsoleCapture restoreAfterwards;
  for (bool debug : {true, false}) {
    InitLogger(debug, debug);
    EXPECT_EQ(spdlog::default_logger()->level(), debug ? spdlog::level::debug : spdlog::level::info);
  }
}

TEST(ConsoleLoggerDeathTest, FatalPrintsTheMessageAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InitLogger(false, false);
        Fatal("Failed to copy swagger folder: {boom}");
      },
      ::testing::ExitedWithCode(1),
      R"(\{"level":"error","time":[0-9]+,"message":"Failed to copy swagger folder: \{boom\}"\})");
}

}  // namespace
}  // namespace logs
