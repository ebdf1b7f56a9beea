/*
 * Turns the command line into Options, reading it as pairs of a name and a value. Values are
 * checked as they are read, while rules that span several options wait until the loop is done, so
 * the options may come in any order. A mistake ends in wrong(), which throws with the usage text
 * appended.
 */
#include "options.hpp"

#include <boost/url/parse.hpp>

#include <stdexcept>
#include <string_view>
#include <thread>

namespace loadclient {

namespace {

constexpr std::string_view kUsage =
    "usage: stepdeck-loadclient (--url http://HOST:PORT --login USER:PASSWORD... | --peer ws://HOST:PORT/PATH)\n"
    "         --pid PID [-n DASHBOARDS] [-m MESSAGES] [--paced DELIVERIES_PER_S] [--threads T] [--opens K]";

[[noreturn]] void wrong(const std::string& what) { throw std::invalid_argument(what + "\n" + std::string(kUsage)); }

int positive(const std::string& text, const std::string& name) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    wrong(name + " needs a number");
  }
  // stoi stops at the first character it can't use: for "12x" it gives 12 with used at 2, but the
  // size is 3, so the text is refused.
  if (used != text.size() || value <= 0) wrong(name + " needs a positive whole number");
  return value;
}

Endpoint endpoint_of(const std::string& text, std::string_view scheme, std::string& path) {
  auto url = boost::urls::parse_uri(text);
  // The host must be numeric because it is later given to make_address, which looks up no names.
  // The test of url itself comes first, since the others read the parsed value.
  if (!url || url->scheme() != scheme || !url->has_port() || url->host_type() != boost::urls::host_type::ipv4) {
    wrong("expected " + std::string(scheme) + "://IPV4:PORT, got " + text);
  }
  path = url->encoded_path().empty() ? "/" : std::string(url->encoded_path());
  return {std::string(url->host()), url->port_number()};
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options options;
  // hardware_concurrency() may return 0 when the number is unknown; the lower bound then gives 2
  // threads, while 16 gives 8.
  options.threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency() / 2));
  bool have_url = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) wrong(name + " needs a value");
    const std::string value = argv[++i];
    std::string path;
    if (name == "--url") {
      options.endpoint = endpoint_of(value, "http", path);
      have_url = true;
    } else if (name == "--peer") {
      options.endpoint = endpoint_of(value, "ws", options.peer_target);
      options.peer = true;
    } else if (name == "--login") {
      const auto colon = value.find(':');
      // The first colon splits, so a password may hold colons itself: user:a:b gives the password
      // a:b.
      if (colon == std::string::npos || colon == 0) wrong("--login needs USER:PASSWORD");
      options.logins.emplace_back(value.substr(0, colon), value.substr(colon + 1));
    } else if (name == "--pid") {
      options.pid = positive(value, name);
    } else if (name == "-n") {
      options.dashboards = positive(value, name);
    } else if (name == "-m") {
      options.messages = positive(value, name);
    } else if (name == "--paced") {
      options.paced_deliveries = positive(value, name);
    } else if (name == "--threads") {
      options.threads = positive(value, name);
    } else if (name == "--opens") {
      options.parallel_opens = positive(value, name);
    } else {
      wrong("unknown option " + name);
    }
  }
  // The two flags are equal when both options were given or neither was.
  if (have_url == options.peer) wrong("give exactly one of --url and --peer");
  if (have_url && options.logins.empty()) wrong("--url needs at least one --login");
  // 0 can mean "not given" because positive() never returns it.
  if (options.pid == 0) wrong("--pid is required");
  return options;
}

}  // namespace loadclient
