// harrowdusk-services: brings the schema up to date, then serves until SIGTERM or SIGINT.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Api.h"
#include "Config.h"
#include "ConnectionPool.h"
#include "Migrations.h"
#include "Store.h"

namespace {

constexpr size_t KeepAliveRequests = 100000;
// Connections waiting to be accepted; the library's own five drop connections of a crowd arriving at once.
constexpr int ListenBacklog = 1024;

// The library listens with its small backlog; listening again on the bound socket raises it.
class Server : public httplib::Server {
public:
    bool RaiseBacklog() { return ::listen(svr_sock_, ListenBacklog) == 0; }
};

// Waits for a stop signal on its own thread; the others never see one.
std::thread StopOnSignal(httplib::Server& server, const sigset_t& signals) {
    return std::thread([&server, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        server.stop();
    });
}

void Log(const httplib::Request& req, const httplib::Response& res) {
    // The path and the status only: headers and bodies carry tokens and codes.
    std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
}

// One database: its schema brought up to date. Shards: each one's schema must already be this server's.
bool PrepareDatabase(hd::server::ConnectionPool& pool, const hd::server::Config& config) {
    using hd::server::Migrations;
    try {
        if (!config.Sharded) {
            int applied = pool.Run([](pqxx::connection& conn) { return Migrations::Apply(conn); });
            std::fprintf(stderr, "services: schema up to date (%d step%s applied)\n", applied, applied == 1 ? "" : "s");
            return true;
        }
        int expected = Migrations::All().back().Version;
        auto [shards, behind] = pool.Run([expected](pqxx::connection& conn) {
            pqxx::read_transaction tx(conn);
            auto row = tx.exec_params1(
                "SELECT count(*), count(*) FILTER (WHERE v IS DISTINCT FROM $1) FROM hd_schema_versions() AS v",
                expected);
            return std::pair{row[0].as<int>(), row[1].as<int>()};
        });
        if (behind > 0) {
            std::fprintf(stderr,
                         "harrowdusk-services: %d of %d shards are not at schema version %d: run --migrate-only on "
                         "each\n",
                         behind, shards, expected);
            return false;
        }
        std::fprintf(stderr, "services: sharded over %d shards, each at schema version %d\n", shards, expected);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowdusk-services: cannot prepare the database: %s\n", e.what());
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hd::server;
    ParsedConfig parsed = ParseConfig(argc, argv, [](const char* name) -> const char* { return std::getenv(name); });
    if (parsed.Help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "harrowdusk-services: %s (see --help)\n", parsed.Error.c_str());
        return 2;
    }
    const Config& config = parsed.Settings;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    ConnectionPool pool(config.Database, config.PoolSize, &Store::Prepare);
    if (!PrepareDatabase(pool, config)) return 1;
    if (config.MigrateOnly) return 0;

    Store store(pool, config.HistoryKeep, config.LinkCodeSeconds);
    Api api(store, config);
    Server server;
    int threads = config.Threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server.set_keep_alive_timeout(config.KeepAliveSeconds);
    server.set_keep_alive_max_count(KeepAliveRequests);
    server.set_tcp_nodelay(true);
    api.Mount(server);
    if (!config.Quiet) server.set_logger(Log);

    int port = config.Port;
    bool bound = port == 0 ? (port = server.bind_to_any_port(config.Listen)) > 0
                           : server.bind_to_port(config.Listen, port);
    if (!bound || !server.RaiseBacklog()) {
        std::fprintf(stderr, "harrowdusk-services: cannot listen on %s:%d\n", config.Listen.c_str(), config.Port);
        return 1;
    }
    std::fprintf(stderr, "services: listening on %s:%d\n", config.Listen.c_str(), port);
    std::thread stopper = StopOnSignal(server, signals);
    server.listen_after_bind();
    stopper.detach();
    return 0;
}
