/*
 * Stands in for a socket connection in tests: frames and close codes are recorded in public
 * vectors instead of going out, until a close is written and later writes are refused.
 */
#pragma once

// A dashboard connection that keeps what it is sent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "realtime/socket.hpp"

namespace sockettest {

class FakeConnection : public realtime::SocketConnection {
 public:
  bool WriteText(realtime::EncodedFrame frame) override {
    if (closed_) return false;
    frames.push_back(std::move(frame));
    return true;
  }
  bool WriteClose(uint16_t code) override {
    // A second close is refused and not recorded, so the first code stands.
    if (closed_) return false;
    closeCodes.push_back(code);
    closed_ = true;
    return true;
  }
  bool Closed() const override { return closed_; }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& frame : frames) out.push_back(frame->Text());
    return out;
  }

  std::vector<realtime::EncodedFrame> frames;
  std::vector<uint16_t> closeCodes;

 private:
  bool closed_ = false;
};

}  // namespace sockettest
