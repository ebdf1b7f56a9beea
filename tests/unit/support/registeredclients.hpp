#pragma once

// Test clients in the process-wide registry, each with a connection that keeps what it is sent.
#include <memory>
#include <string>
#include <vector>

#include "realtime/registry.hpp"
#include "support/fakesocketconnection.hpp"

namespace sockettest {

// Clients added to the process-wide registry for the life of the object, in the order given.
class RegisteredClients {
 public:
  struct Client {
    std::string sessionId;
    std::string userId;
    std::shared_ptr<FakeConnection> conn = std::make_shared<FakeConnection>();
  };

  explicit RegisteredClients(std::vector<Client> clients) : clients_(std::move(clients)) {
    for (const auto& c : clients_)
      realtime::AddSocketClient(c.sessionId, std::make_shared<const realtime::SocketClient>(
                                                 realtime::SocketClient{c.sessionId, c.userId, c.conn}));
  }
  ~RegisteredClients() {
    for (const auto& c : clients_) realtime::DeleteClientByConn(c.conn.get());
  }
  RegisteredClients(const RegisteredClients&) = delete;
  RegisteredClients& operator=(const RegisteredClients&) = delete;

  FakeConnection& operator[](size_t i) { return *clients_.at(i).conn; }
  size_t size() const { return clients_.size(); }

 private:
  std::vector<Client> clients_;
};

}  // namespace sockettest
