/*
 * Checks raising the process's soft limit on open files, where an empty text means success and
 * asking beyond the hard limit gives a message.
 */
#include "platform/http/descriptorlimit.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

TEST(RaiseDescriptorLimit, RaisesTheSoftLimitUpToTheHardOne) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max == RLIM_INFINITY) GTEST_SKIP() << "no hard limit to reach";
  EXPECT_EQ(http::RaiseDescriptorLimit(64), "");
  EXPECT_EQ(http::RaiseDescriptorLimit(before.rlim_max), "");
  rlimit raised{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &raised), 0);
  EXPECT_EQ(raised.rlim_cur, before.rlim_max);
  EXPECT_NE(http::RaiseDescriptorLimit(before.rlim_max + 1), "");
  // The limit is process-wide, so later tests need it put back.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
}

}  // namespace
