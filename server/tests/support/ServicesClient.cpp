#include "ServicesClient.h"

#include <stdexcept>

namespace hd::server::testing {
namespace {

constexpr int TimeoutSeconds = 30;

}  // namespace

ServicesClient::ServicesClient(int port) : http_("127.0.0.1", port) {
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);
    http_.set_read_timeout(TimeoutSeconds);
    http_.set_write_timeout(TimeoutSeconds);
    http_.set_connection_timeout(TimeoutSeconds);
}

httplib::Headers ServicesClient::Headers() const {
    if (token_.empty()) return {};
    return {{"Authorization", "Bearer " + token_}};
}

Answer ServicesClient::From(const httplib::Result& result) {
    if (!result) return {0, nullptr, httplib::to_string(result.error())};
    // The false turns off parse exceptions: a body that is not JSON becomes a discarded value, and
    // the status is kept.
    Answer answer{result->status, nlohmann::json::parse(result->body, nullptr, false), {}};
    return answer;
}

Answer ServicesClient::Get(const std::string& path) { return From(http_.Get(path.c_str(), Headers())); }

Answer ServicesClient::Post(const std::string& path, const nlohmann::json& body) {
    return PostRaw(path, body.dump());
}

Answer ServicesClient::PostRaw(const std::string& path, const std::string& body) {
    return From(http_.Post(path.c_str(), Headers(), body, "application/json"));
}

void ServicesClient::SignInNew() {
    // An empty token leaves out the Authorization header, so the previous player is not sent
    // along.
    token_.clear();
    Answer a = Post("/v1/sign-in", nlohmann::json::object());
    if (a.Status != 201) throw std::runtime_error("sign-in refused: " + std::to_string(a.Status) + " " + a.Body.dump() + a.Error);
    token_ = a.Body["token"];
    player_ = a.Body["player"];
}

}  // namespace hd::server::testing
