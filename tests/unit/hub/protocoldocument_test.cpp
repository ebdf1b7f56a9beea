/*
 * Checks that docs/protocol.md and the program name the same commands, in both directions. The
 * document is split at its two section headings, and the numbers in the command headings of each
 * half are gathered into a set. One set must equal what the command table finds, the other the
 * range of sent commands, so a number absent on either side fails.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "base/globals.hpp"
#include "support/servedcommands.hpp"
#include "support/sourcefile.hpp"

namespace {

constexpr const char* receivedHeading = "\n## Commands from the dashboard to the server\n";
constexpr const char* sentHeading = "\n## Commands from the server to the dashboards\n";

// The command numbers documented by a heading "### N Name" in the text.
std::set<int> documentedCommands(const std::string& text) {
  // A match takes in the line feeds on both sides, so two headings need another line between them,
  // blank or not.
  static const std::regex heading(R"(\n### (\d+) \w+\n)");
  std::set<int> numbers;
  for (std::sregex_iterator match(text.begin(), text.end(), heading), end; match != end; ++match) {
    numbers.insert(std::stoi((*match)[1]));
  }
  return numbers;
}

// The two halves of docs/protocol.md: the commands the server receives, then those it sends.
struct ProtocolDocument {
  std::string received;
  std::string sent;
};

ProtocolDocument readProtocolDocument() {
  const std::string text = sourcetest::ReadSourceFile("docs/protocol.md");
  const size_t receivedAt = text.find(receivedHeading);
  const size_t sentAt = text.find(sentHeading);
  // With a heading absent or the two in the wrong order both halves stay empty, which the tests
  // report before comparing numbers.
  if (receivedAt == std::string::npos || sentAt == std::string::npos || sentAt < receivedAt) return {};
  return {text.substr(receivedAt, sentAt - receivedAt), text.substr(sentAt)};
}

TEST(ProtocolDocument, ListsExactlyTheCommandsOfTheCommandTable) {
  const ProtocolDocument document = readProtocolDocument();
  ASSERT_FALSE(document.received.empty()) << "docs/protocol.md lacks its two command sections";
  hubtest::ServedCommands served;
  std::set<int> servedNumbers;
  // The table is asked number by number; starting at -1 also reveals a command numbered below 1.
  for (int cmd = -1; cmd <= 255; ++cmd) {
    if (served.table.Find(cmd)) servedNumbers.insert(cmd);
  }
  EXPECT_EQ(documentedCommands(document.received), servedNumbers);
}

TEST(ProtocolDocument, ListsExactlyTheCommandsTheServerSends) {
  const ProtocolDocument document = readProtocolDocument();
  ASSERT_FALSE(document.sent.empty()) << "docs/protocol.md lacks its two command sections";
  // The sent commands are numbered from 1 without gaps; this is the highest.
  constexpr int lastSent = int(base::SentCmd::GroupTaskStepOutput);
  std::set<int> sent;
  for (int cmd = 1; cmd <= lastSent; ++cmd) sent.insert(cmd);
  EXPECT_EQ(documentedCommands(document.sent), sent);
}

}  // namespace
