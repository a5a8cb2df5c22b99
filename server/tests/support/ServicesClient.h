// A player's device talking to the server: its token, JSON in and out.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hd::server::testing {

struct Answer {
    int Status = 0;  // 0: no answer at all, for the reason in Error.
    nlohmann::json Body;
    std::string Error;
};

class ServicesClient {
public:
    explicit ServicesClient(int port);

    Answer Get(const std::string& path);
    Answer Post(const std::string& path, const nlohmann::json& body);
    Answer PostRaw(const std::string& path, const std::string& body);

    // Signs in as a new player; throws when the server refuses.
    void SignInNew();
    void UseToken(const std::string& token) { token_ = token; }
    const std::string& Token() const { return token_; }
    int64_t Player() const { return player_; }
    void SetPlayer(int64_t player) { player_ = player; }

private:
    httplib::Headers Headers() const;
    static Answer From(const httplib::Result& result);

    httplib::Client http_;
    std::string token_;
    int64_t player_ = 0;
};

}  // namespace hd::server::testing
