// The HTTP routes: reading and checking requests, answering in JSON. Storage is the Store's.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Authenticator.h"
#include "Config.h"
#include "RateLimiter.h"
#include "Store.h"

namespace hd::server {

class Api {
public:
    // The largest saved game, in bytes (before base64).
    static constexpr size_t MaxSaveBytes = 64 * 1024;
    // Any request body: a saved game in base64 with its few fields.
    static constexpr size_t MaxBodyBytes = MaxSaveBytes * 4 / 3 + 4096;
    // Bodies of every other request.
    static constexpr size_t MaxSmallBodyBytes = 4096;

    Api(Store& store, const Config& config);
    void Mount(httplib::Server& server);

private:
    struct Caller {
        int64_t Player = 0;
    };
    using Authed = void (Api::*)(const httplib::Request&, httplib::Response&, const Caller&);

    // Checks the token and the caller's rate, then runs the handler.
    httplib::Server::Handler Guarded(Authed handler);
    std::optional<Caller> Authorise(const httplib::Request& req, httplib::Response& res);
    bool WithinRate(const std::string& caller, httplib::Response& res);

    void SignIn(const httplib::Request& req, httplib::Response& res);
    void Link(const httplib::Request& req, httplib::Response& res);
    void IssueLinkCode(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void OpenSave(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void ReadSave(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void CommitSave(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void History(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void HistoryEntryData(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void Restore(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void ReportAchievement(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void ListAchievements(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void PostScore(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void ShowBoard(const httplib::Request& req, httplib::Response& res, const Caller& caller);

    // Answers 4xx with the reason and gives nothing when the body or the path's name will not do.
    static std::optional<nlohmann::json> Body(const httplib::Request& req, httplib::Response& res, size_t cap);
    static std::optional<std::string> Name(const httplib::Request& req, httplib::Response& res, size_t match);

    Store& store_;
    RateLimiter limiter_;
    Authenticator auth_;
};

}  // namespace hd::server
