/*
 * Exercises SocketClient's first-frame release against a connection that records its text frames.
 * Frames sent with SendEncoded before SendFirst has run must arrive behind the released frame,
 * while a client without a hold passes frames on in call order. The concurrent test labels each
 * frame "thread:index", so the order can be checked per thread once all senders are joined.
 */
#include "realtime/firstframehold.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records frames from any thread, as the WebSocket endpoint queues them.
class LockedConnection : public realtime::SocketConnection {
 public:
  bool WriteText(realtime::EncodedFrame frame) override {
    std::lock_guard lock(mutex_);
    texts.push_back(frame->Text());
    return true;
  }
  bool WriteClose(uint16_t) override { return true; }
  bool Closed() const override { return false; }

  std::vector<std::string> texts;

 private:
  std::mutex mutex_;
};

realtime::EncodedFrame text(std::string value) { return std::make_shared<const realtime::EncodedMessage>(value); }

// Four threads send while the state is released: the state comes first, and every thread's
// frames all arrive, each thread's in its own order.
TEST(FirstFrameHold, TheFirstFrameLeadsAndNothingSentMeanwhileIsLostOrReordered) {
  constexpr int kThreads = 4, kFrames = 2000;
  auto conn = std::make_shared<LockedConnection>();
  realtime::SocketClient client{
      .SessionId = "s", .UserId = "u", .Conn = conn, .Hold = std::make_shared<realtime::FirstFrameHold>()};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&client, t] {
      for (int i = 0; i < kFrames; ++i) client.SendEncoded(text(std::to_string(t) + ":" + std::to_string(i)));
    });
  // Yielding only makes it likelier that some frames are already waiting; the assertions hold for
  // whichever interleaving the scheduler picks.
  std::this_thread::yield();
  client.SendFirst(text("state"));
  for (auto& sender : senders) sender.join();
  client.SendFirst(nullptr);  // a second release changes nothing

  // One state frame plus 4 * 2000 sent frames makes 8001, so a lost or doubled frame changes the
  // size. The braces accept the int sum only because both factors are constexpr.
  ASSERT_EQ(conn->texts.size(), size_t{1 + kThreads * kFrames});
  EXPECT_EQ(conn->texts.front(), "state");
  std::map<int, int> next;
  for (size_t k = 1; k < conn->texts.size(); ++k) {
    const std::string& frame = conn->texts[k];
    const int thread = std::stoi(frame.substr(0, frame.find(':')));
    // next[thread] starts at 0 for a thread not seen yet, so "2:0" must come before "2:1"; threads
    // may interleave freely.
    EXPECT_EQ(std::stoi(frame.substr(frame.find(':') + 1)), next[thread]++) << frame;
  }
}

TEST(FirstFrameHold, WithoutAHoldTheFirstFrameGoesLikeAnyOther) {
  auto conn = std::make_shared<LockedConnection>();
  realtime::SocketClient client{.SessionId = "s", .UserId = "u", .Conn = conn};
  client.SendEncoded(text("a"));
  client.SendFirst(text("b"));
  client.SendFirst(nullptr);
  EXPECT_EQ(conn->texts, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
