#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hub/hubevents.hpp"
#include "platform/http/connectionslot.hpp"
#include "platform/metrics/metrics.hpp"
#include "wsserver/closingtcpstream.hpp"
#include "wsserver/networksocket.hpp"
#include "wsserver/textframeheader.hpp"
#include "wsserver/writestarts.hpp"

namespace wsserver {

// The limits of one dashboard connection.
struct WebSocketOptions {
  // Nothing received for this long: the server sends a ping (a live browser answers with a pong).
  std::chrono::milliseconds pingAfter = std::chrono::seconds(30);
  // Nothing received for this long, no pong either: the connection is dropped, an ordinary end.
  std::chrono::milliseconds idleLimit = std::chrono::seconds(60);
  // For writing the upgrade's answer, for the peer's answer to the server's close frame, and for
  // what a peer still sends after the server closed because of it (a message too big, a protocol error).
  std::chrono::milliseconds closeTimeout = std::chrono::seconds(5);
  // A received message above this size closes the connection with 1009.
  size_t maxReceivedMessageBytes = 4 * 1024 * 1024;
  // A dashboard whose frames waiting to be sent (the one being written not counted) would pass
  // this many bytes has stopped reading and is dropped: the socket is closed, its waiting frames
  // are discarded, and reading ends with Unregister.
  size_t maxUnsentBytes = 16 * 1024 * 1024;
  metrics::Metrics* metrics = nullptr;  // counts frames and dropped dashboards when given
};

// One dashboard WebSocket connection. All network work runs on the connection's network thread;
// any thread may queue frames. Events go to the hub in the order read; a few messages may wait for
// it at once, beyond them the next read starts only once the hub has taken one, and the socket
// closes once it has taken Unregister.
class WebSocketSession : public hub::HubConnection, public std::enable_shared_from_this<WebSocketSession> {
 public:
  using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

  // The socket must be made on an io_context run by one thread. The slot is the connection's place under the server's
  // cap, held for as long as the session lives.
  WebSocketSession(boost::asio::ip::tcp::socket&& socket, hub::ConnectionIdentity identity, hub::SubmitHubEvent submit,
                   const WebSocketOptions& options, http::ConnectionSlot slot);

  // Answers the upgrade request; after that the connection registers with the hub.
  void Start(UpgradeRequest request);

  bool WriteText(realtime::EncodedFrame frame) override;
  bool WriteClose(uint16_t code) override;
  bool Closed() const override;

 private:
  friend class WriteStarts;

  // A text frame, or a close frame when `message` is empty. A text frame's payload is the
  // message's text or its compressed form, both kept alive by `message`.
  struct Outgoing {
    realtime::EncodedFrame message;
    const std::string* payload = nullptr;
    bool compressed = false;
    uint16_t closeCode = 0;
    TextFrameHeader header{payload ? payload->size() : 0, compressed};
    size_t Size() const { return payload ? payload->size() : 2; }
  };

  bool enqueue(Outgoing frame);
  // Under the mutex: the unsent bytes that count against the cap.
  size_t backlogBytes() const;
  // Under the mutex: moves the data frames that go out in the next write from queue_ to batch_.
  void takeBatch();
  void noteExtensions(const boost::beast::websocket::response_type& response);
  void onAccept(boost::beast::error_code error);
  void doRead();
  void onRead(boost::beast::error_code error, size_t bytes);
  void clearReadBuffer();
  void noteReceived();
  void awaitSilence();
  void onSilence(boost::beast::error_code error);
  void endReading(boost::beast::error_code error);
  void submit(hub::HubEventKind kind, std::string message, std::function<void()> taken);
  // The connection's network thread only.
  void WriteOnThisThread();
  void doWrite();
  void onWrite(boost::beast::error_code error, size_t bytes);
  // The batch is out or failed; true when more waits to be written.
  bool finishBatch(boost::beast::error_code error);
  void closeSocket();

  using Stream = boost::beast::websocket::stream<ClosingTcpStream>;
  const http::ConnectionSlot slot_;  // first, so that it is given back after the socket has closed
  Stream ws_;
  const Stream::executor_type executor_;  // the context of the connection's network thread
  const WebSocketOptions options_;
  std::unique_ptr<UpgradeRequest> request_;  // only while the upgrade is answered
  boost::beast::flat_buffer readBuffer_;
  const hub::SubmitHubEvent submit_;
  WriteStarts& writeStarts_;
  // Set while the upgrade is answered, before the connection registers and so before any write.
  bool compressedFrames_ = false;

  // Network thread only: the watch on a silent peer.
  NetworkTimer silenceTimer_;
  std::chrono::steady_clock::time_point lastReceived_;
  bool reading_ = false;                   // a read is pending (not while the hub holds the next one back)
  std::atomic<size_t> messagesAtHub_ = 0;  // submitted and not yet taken by the hub
  bool pinged_ = false;                    // a ping went out since the last thing received
  bool pingInFlight_ = false;
  bool closing_ = false;  // the close frame is being sent: the close timeout governs from here

  mutable std::mutex mutex_;  // guards the write state below
  // Both hold no memory while the connection is idle: most dashboards are idle most of the time.
  std::vector<Outgoing> queue_;  // waiting, not yet started
  std::vector<Outgoing> batch_;  // being written, kept until the write completes
  bool writing_ = false;         // a write or the close is under way, or about to start
  size_t unsentBytes_ = 0;       // the frames in queue_
  bool closeQueued_ = false;
  bool ended_ = false;  // the peer went or the connection was dropped: nothing more goes out
  // What Closed() tells: messages the peer sent before it went are still served until the hub
  // takes its end.
  bool dropped_ = false;       // for its backlog
  bool unregistered_ = false;  // the hub has taken the end of reading
};

}  // namespace wsserver
