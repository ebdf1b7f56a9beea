/*
 * Serves the metrics to a scraper that shows the bearer token; the values are sampled only after
 * the token has matched, so a refused request costs no sampling.
 */
#include "routes/scrape/scrape.hpp"

#include <string_view>

#include "platform/crypto/hashing.hpp"

namespace routes::scrape {

namespace {

bool bearerMatches(const http::Request& request, const std::string& token) {
  constexpr std::string_view scheme = "Bearer ";
  std::string_view value = request.Header("Authorization");
  // The scheme may be in either case, the token may not: "bearer abc" leaves "abc" to compare.
  if (value.size() < scheme.size() || !http::EqualsIgnoringCase(value.substr(0, scheme.size()), scheme)) return false;
  return crypto::SecretsEqual(value.substr(scheme.size()), token);
}

}  // namespace

http::Handler MetricsHandler(std::string token, const metrics::Metrics& counts,
                             std::function<metrics::Sampled()> sample) {
  // The token and the sampler move into the handler, while the counts stay a reference and must
  // outlive it.
  return [token = std::move(token), &counts, sample = std::move(sample)](http::Request& request) {
    if (!bearerMatches(request, token)) {
      http::Response refusal = http::Response::Status(401);
      refusal.SetHeader("WWW-Authenticate", "Bearer");
      return refusal;
    }
    http::Response response = http::Response::Text(200, metrics::Exposition(counts, sample()));
    response.SetHeader("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
    return response;
  };
}

}  // namespace routes::scrape
