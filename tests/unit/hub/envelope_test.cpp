/*
 * Checks how received text becomes a command number with a body object, and how such a message is
 * written out for a log. Parsing gives either a message or an empty optional with an error text.
 * The log tests build their messages directly, so they do not depend on the envelope parser.
 */
#include "hub/envelope.hpp"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace {

using hub::DescribeForLog;
using hub::ParseReceivedMessage;
using hub::ReceivedMessage;

struct Accepted {
  const char* text;
  int64_t cmd;
  const char* body;
};

TEST(ParseReceivedMessage, ReadsTheEnvelopeInAnyLetterCase) {
  // A missing or null Cmd reads as 0, a missing or null Body as an empty object, and other members
  // are ignored.
  const Accepted cases[] = {
      {R"({"Cmd":5,"Body":{"step":2.9,"value":null}})", 5, R"({"step":2.9,"value":null})"},
      {R"({"cmd":7,"body":{}})", 7, "{}"},
      {R"({"CMD":12,"bOdY":{"a":[1]}})", 12, R"({"a":[1]})"},
      {R"({"cmd":1,"Cmd":2})", 2, "{}"},         // the exact spelling wins
      {R"({"Body":{"x":1}})", 0, R"({"x":1})"},  // no command reads as 0, an unknown one
      {R"({"Cmd":null,"Body":null})", 0, "{}"},
      {R"({"Cmd":-3,"Other":true})", -3, "{}"},
  };
  for (const Accepted& c : cases) {
    std::string error;
    std::optional<ReceivedMessage> message = ParseReceivedMessage(c.text, error);
    ASSERT_TRUE(message) << c.text << ": " << error;
    EXPECT_EQ(message->Cmd, c.cmd) << c.text;
    // Compared as JSON values, so key order and spacing do not matter. A step of 2.9 is still 2.9
    // here; the envelope does not convert body fields.
    EXPECT_EQ(boost::json::value(message->Body), boost::json::parse(c.body)) << c.text;
  }
}

TEST(ParseReceivedMessage, RefusesWhatIsNotAnEnvelope) {
  // The command number has to be an integer that fits int64_t, which 18446744073709551615 does
  // not. The body has to be an object or null, in whichever letter case its key is written.
  const char* cases[] = {
      "",
      "not json",
      R"({"Cmd":5,"Body":{}} trailing)",
      "[1,2]",
      "null",
      "5",
      R"({"Cmd":"5"})",
      R"({"Cmd":1.5})",
      R"({"Cmd":1.0})",  // a floating-point literal is no command number, even without a fraction
      R"({"Cmd":1e0})",
      R"({"Cmd":18446744073709551615})",
      R"({"Cmd":true})",
      R"({"Cmd":5,"Body":[]})",
      R"({"Cmd":5,"Body":"text"})",
      R"({"Cmd":5,"body":7})",
      R"({"Cmd":5,"Body":{"Value":[1e400]}})",  // no double holds it, no writer could echo it
  };
  for (const char* text : cases) {
    // A new string for each case, so that the text of an earlier refusal cannot hide a missing
    // one.
    std::string error;
    EXPECT_FALSE(ParseReceivedMessage(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

ReceivedMessage message(int64_t cmd, const char* body) { return {cmd, boost::json::parse(body).as_object()}; }

TEST(DescribeForLog, LeavesOutThePasswordsOfProfileChangesAndNewUsers) {
  // What is left out depends on the command: 6 loses both passwords inside "changes", 12 the
  // top-level "Password". The remaining members keep their order, since the text is compared
  // exactly.
  EXPECT_EQ(DescribeForLog(message(6, R"({"changes":{"username":"ann","oldPassword":"b2xk","newPassword":"bmV3"}})")),
            R"({"Cmd":6,"Body":{"changes":{"username":"ann"}}})");
  EXPECT_EQ(DescribeForLog(message(12, R"({"Username":"bob","Password":"c2VjcmV0","RoleId":"r"})")),
            R"({"Cmd":12,"Body":{"Username":"bob","RoleId":"r"}})");
  // A malformed profile change is described as it came; there is nothing to strip.
  EXPECT_EQ(DescribeForLog(message(6, R"({"changes":"x"})")), R"({"Cmd":6,"Body":{"changes":"x"}})");
  // A value typed into a step is not stripped.
  EXPECT_EQ(DescribeForLog(message(5, R"({"step":2,"value":"typed"})")),
            R"({"Cmd":5,"Body":{"step":2,"value":"typed"}})");
}

}  // namespace
