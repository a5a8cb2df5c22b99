/*
 * Runs a pgbouncer process for a test in a temporary directory that holds its settings, logs and
 * socket. The constructor writes the settings, starts the process and returns once the socket
 * exists, so a connection string can be used straight away. The destructor stops the process and
 * removes the directory.
 */
#include "Pgbouncer.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "PostgresServer.h"

namespace hd::server::testing {
namespace {

constexpr const char* Binary = "/usr/sbin/pgbouncer";
constexpr int PortBase = 56400;
constexpr int PortSpread = 500;
constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr auto PollInterval = std::chrono::milliseconds(10);

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Pgbouncer::Pgbouncer(const std::vector<std::pair<std::string, std::string>>& databases) {
    // Gives 56400 to 56899, for example 56745 for process 12345. With listen_addr left empty no
    // TCP port is opened, and the number only names the socket file.
    port_ = PortBase + getpid() % PortSpread;
    char name[] = "/tmp/hd-pgb-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    dir_ = name;
    // pgbouncer refuses to run as root, so under root it is started as the postgres user.
    passwd* owner = geteuid() == 0 ? getpwnam("postgres") : nullptr;
    {
        // The inner block closes both files at its end, so they are fully written before pgbouncer
        // reads them.
        std::ofstream ini(dir_ + "/pgbouncer.ini");
        ini << "[databases]\n";
        for (const auto& [db, conn] : databases) ini << db << " = " << conn << "\n";
        ini << "[pgbouncer]\nlisten_addr =\nunix_socket_dir = " << dir_ << "\nlisten_port = " << port_
            << "\nauth_type = trust\nauth_file = " << dir_ << "/users.txt\npool_mode = transaction\n"
            << "max_client_conn = 200\ndefault_pool_size = 10\nlogfile = " << dir_ << "/pgbouncer.log\n";
        std::ofstream users(dir_ + "/users.txt");
        users << "\"" << PostgresServer::User() << "\" \"\"\n";
    }
    std::vector<std::string> argv = {Binary, dir_ + "/pgbouncer.ini"};
    if (owner) {
        // The empty name stands for the directory itself, where the postgres user must be able to
        // create the socket and the log.
        for (const char* file : {"", "/pgbouncer.ini", "/users.txt"}) {
            if (chown((dir_ + file).c_str(), owner->pw_uid, owner->pw_gid) != 0) throw std::runtime_error("chown failed");
        }
        // setpriv runs pgbouncer in its own place, so that killing it reaches pgbouncer itself.
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups"});
    }
    process_ = std::make_unique<Subprocess>(argv, dir_ + "/stdout.log");
    std::string socket = dir_ + "/.s.PGSQL." + std::to_string(port_);
    auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (!std::filesystem::exists(socket)) {
        // Also stops waiting when the process has already ended, so a bad setting is reported at
        // once and not after ten seconds.
        if (std::chrono::steady_clock::now() > deadline || process_->Wait(std::chrono::milliseconds(0))) {
            throw std::runtime_error("pgbouncer did not start: " + ReadAll(dir_ + "/stdout.log") +
                                     ReadAll(dir_ + "/pgbouncer.log"));
        }
        std::this_thread::sleep_for(PollInterval);
    }
}

Pgbouncer::~Pgbouncer() {
    process_.reset();
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string Pgbouncer::ConnectionString(const std::string& database) const {
    // A host that starts with a slash is taken by the PostgreSQL client library as the directory
    // of the socket.
    return "host=" + dir_ + " port=" + std::to_string(port_) + " user=" + PostgresServer::User() + " dbname=" + database;
}

}  // namespace hd::server::testing
