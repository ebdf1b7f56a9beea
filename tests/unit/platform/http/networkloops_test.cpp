/*
 * Checks that a set of network loops hands out its contexts in a fixed rotation, runs each on a
 * separate thread and stays up while idle. A small task posted to a context reports which thread
 * ran it, so Start has to come before the first such post.
 */
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "platform/http/networkloops.hpp"

namespace {

// The thread that runs work posted to the context.
std::thread::id runnerOf(boost::asio::io_context& context) {
  std::promise<std::thread::id> ran;
  boost::asio::post(context, [&] { ran.set_value(std::this_thread::get_id()); });
  std::future<std::thread::id> id = ran.get_future();
  EXPECT_EQ(id.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  return id.get();
}

TEST(NetworkLoops, DealsContextsInTurnEachRunByAThreadOfItsOwn) {
  http::NetworkLoops loops(3);
  loops.Start();
  std::vector<boost::asio::io_context*> dealt;
  for (int i = 0; i < 6; ++i) dealt.push_back(&loops.Next());
  // Six deals over three loops must give three different contexts, then the same three in the same
  // order.
  EXPECT_EQ(std::set(dealt.begin(), dealt.begin() + 3).size(), 3u);
  EXPECT_EQ(std::vector(dealt.begin(), dealt.begin() + 3), std::vector(dealt.begin() + 3, dealt.end()));

  std::set<std::thread::id> runners;
  for (int i = 0; i < 3; ++i) runners.insert(runnerOf(*dealt[i]));
  EXPECT_EQ(runners.size(), 3u);
  EXPECT_FALSE(runners.contains(std::this_thread::get_id()));
  // The same context always runs on the same thread.
  EXPECT_EQ(runnerOf(*dealt[0]), runnerOf(*dealt[3]));
}

TEST(NetworkLoops, KeepsRunningWithoutWorkUntilStopped) {
  http::NetworkLoops loops(2);
  loops.Start();
  // The pause leaves the loops idle. A context whose run had ended for lack of work would not run
  // the task posted next.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  runnerOf(loops.First());
  loops.Stop();
  EXPECT_TRUE(loops.First().stopped());
}

}  // namespace
