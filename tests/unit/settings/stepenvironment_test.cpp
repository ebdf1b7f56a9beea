/*
 * Tests the filter that derives the environment of a step from that of the server. Entries of the
 * form NAME=value are copied in their original order, except for three secrets, which are left out
 * unless their names are on the passthrough list.
 */
#include "settings/stepenvironment.hpp"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::string>;

TEST(StepEnvironment, WithholdsTheSecretsUnlessPassedThrough) {
  // Two entries guard the name comparison: MARIADB_PASSWORD_HINT begins like a secret but must be
  // kept, and the token's value contains further equals signs, so the name ends at the first one.
  // The null pointer ends the array; server + 8 in the last case stops just before it.
  const char* server[] = {"PATH=/usr/bin",
                          "MARIADB_PASSWORD=db secret",
                          "HOME=/root",
                          "MASTER_ACCOUNT_INITIAL_PASSWORD=master",
                          "INVENTORY_TOKEN=token=with=equals",
                          "MARIADB_PASSWORD_HINT=not a secret",
                          "INVENTORY_URL=http://inventory",
                          "EMPTY=",
                          nullptr};
  const Entries everyPlain = {"PATH=/usr/bin", "HOME=/root", "MARIADB_PASSWORD_HINT=not a secret",
                              "INVENTORY_URL=http://inventory", "EMPTY="};
  struct Case {
    const char* what;
    Entries passthrough, expected;
  } cases[] = {
      {"no passthrough", {}, everyPlain},
      {"a name that is no secret changes nothing", {"PATH", "UNSET"}, everyPlain},
      {"one secret named",
       {"INVENTORY_TOKEN"},
       {"PATH=/usr/bin", "HOME=/root", "INVENTORY_TOKEN=token=with=equals", "MARIADB_PASSWORD_HINT=not a secret",
        "INVENTORY_URL=http://inventory", "EMPTY="}},
      {"all three named",
       {"MASTER_ACCOUNT_INITIAL_PASSWORD", "MARIADB_PASSWORD", "INVENTORY_TOKEN"},
       Entries(server, server + 8)},
  };
  for (const Case& c : cases) EXPECT_EQ(settings::StepEnvironment(server, c.passthrough), c.expected) << c.what;
}

TEST(StepEnvironment, AnEmptyOrMissingEnvironmentGivesNothing) {
  // Just the terminator, as in a process without variables; a null array pointer is accepted as
  // well.
  const char* empty[] = {nullptr};
  EXPECT_EQ(settings::StepEnvironment(empty, {}), Entries{});
  EXPECT_EQ(settings::StepEnvironment(nullptr, {}), Entries{});
}

}  // namespace
