#pragma once
// The load client's command line.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace loadclient {

struct Endpoint {
  std::string host;  // a numeric address
  unsigned short port = 0;
};

struct Options {
  // Either a Stepdeck server (logins, then /ws?auth=TOKEN) or a plain broadcaster peer (no login).
  bool peer = false;
  Endpoint endpoint;
  std::string peer_target = "/";
  std::vector<std::pair<std::string, std::string>> logins;  // username, password
  pid_t pid = 0;                                            // the measured server process
  int dashboards = 100;
  int messages = 200;               // command 5 messages per phase
  double paced_deliveries = 20000;  // deliveries per second in the paced phase
  int threads = 4;
  int parallel_opens = 8;  // per thread
};

// Throws std::invalid_argument with a usage text on a wrong command line.
Options parse_options(int argc, char** argv);

}  // namespace loadclient
