#pragma once

// Test clients in a registry, each with a connection that keeps what it is sent.
#include <memory>
#include <string>
#include <vector>

#include "realtime/registry.hpp"
#include "support/fakesocketconnection.hpp"

namespace sockettest {

// Clients added to the registry for the life of the object, in the order given.
class RegisteredClients {
 public:
  struct Client {
    std::string sessionId;
    std::string userId;
    std::shared_ptr<FakeConnection> conn = std::make_shared<FakeConnection>();
  };

  RegisteredClients(realtime::Registry& registry, std::vector<Client> clients)
      : registry_(registry), clients_(std::move(clients)) {
    for (const auto& c : clients_)
      registry_.Add(
          std::make_shared<const realtime::SocketClient>(realtime::SocketClient{c.sessionId, c.userId, c.conn}));
  }
  ~RegisteredClients() {
    for (const auto& c : clients_) registry_.Remove(c.conn.get());
  }
  RegisteredClients(const RegisteredClients&) = delete;
  RegisteredClients& operator=(const RegisteredClients&) = delete;

  FakeConnection& operator[](size_t i) { return *clients_.at(i).conn; }
  size_t size() const { return clients_.size(); }

 private:
  realtime::Registry& registry_;
  std::vector<Client> clients_;
};

}  // namespace sockettest
