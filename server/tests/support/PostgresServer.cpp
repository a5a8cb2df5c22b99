/*
 * Builds a PostgreSQL cluster in a fresh folder under /tmp, runs it through pg_ctl and deletes the
 * folder when the object goes. The constructor's order matters: sweep out clusters of dead
 * processes, record this process as owner, run initdb, append settings to postgresql.conf, then
 * start. Later calls work on that same folder and port, and SQL reaches the server through psql
 * with ConnectionString. Programs run through Subprocess::Run with their output in a file, which
 * is read back for results and error texts.
 */
#include "PostgresServer.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Subprocess.h"

namespace hd::server::testing {
namespace {

constexpr const char* FallbackBinDir = "/usr/lib/postgresql/15/bin";
constexpr auto ToolTimeout = std::chrono::seconds(60);
// Only a name inside the private socket folder; any number will do, a distinct one helps reading logs.
constexpr int FirstPort = 55400;
constexpr int PortSpread = 500;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsRoot() { return geteuid() == 0; }

// An empty result stands for a failed command as well as a silent one, so the caller needs just
// one check.
std::string TrimmedOutput(const std::vector<std::string>& argv) {
    char name[] = "/tmp/hd-pgcfg-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return {};
    close(fd);
    int status = Subprocess::Run(argv, name, ToolTimeout);
    std::string out = ReadAll(name);
    std::filesystem::remove(name);
    if (status != 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

constexpr const char* DirPrefix = "/tmp/hd-pg-";
constexpr const char* OwnerFile = "/owner.pid";

// Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does, under
// another user. Zero and negative pids are ruled out first because kill would take them for
// process groups.
bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

// The server is started by pg_ctl and outlives it, so the parent-death signal that Subprocess sets
// does not reach it; the owner file is what tells that its test is gone.
void PostgresServer::StopAbandoned() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
        std::string dir = entry.path().string();
        // The closing dash of the prefix matters: it keeps out the /tmp/hd-pgcfg- and
        // /tmp/hd-pgtool- files made elsewhere here.
        if (!dir.starts_with(DirPrefix)) continue;
        std::ifstream owner(dir + OwnerFile);
        pid_t pid = 0;
        // A folder still without its owner file is one being set up right now.
        if (!(owner >> pid) || Alive(pid)) continue;
        if (std::filesystem::exists(dir + "/data/postmaster.pid")) {
            // Immediate mode skips the orderly shutdown, which would be wasted on data about to be
            // deleted.
            std::vector<std::string> argv = {BinDir() + "/pg_ctl", "-D", dir + "/data", "-m", "immediate", "-w", "stop"};
            if (geteuid() == 0) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
            Subprocess::Run(argv, "/dev/null", ToolTimeout);
        }
        std::filesystem::remove_all(dir, ec);
    }
}

const std::string& PostgresServer::User() {
    static const std::string user = "hd";
    return user;
}

// Asked once per process and then remembered. A folder named by pg_config counts only if it holds
// initdb, since pg_config can be installed without the server programs; the fallback is returned
// unchecked.
std::string PostgresServer::BinDir() {
    static const std::string dir = [] {
        for (const char* candidate : {"/usr/bin/pg_config", "/usr/lib/postgresql/15/bin/pg_config"}) {
            if (!std::filesystem::exists(candidate)) continue;
            std::string bin = TrimmedOutput({candidate, "--bindir"});
            if (!bin.empty() && std::filesystem::exists(bin + "/initdb")) return bin;
        }
        return std::string(FallbackBinDir);
    }();
    return dir;
}

PostgresServer::PostgresServer(PostgresOptions options) {
    // A test that crashed left its cluster running; its owner is gone, so it goes now.
    StopAbandoned();
    static std::atomic<int> serial{0};
    // Pid 1234 gives 8638 % 500 = 138, so port 55538 for its first cluster and 55539 for the next;
    // the range is 55400 to 55899.
    port_ = FirstPort + (getpid() * 7 + serial++) % PortSpread;
    // Under /tmp, short: the postgres user must reach it, and a socket path stays under 107 bytes.
    char name[] = "/tmp/hd-pg-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    dir_ = name;
    // The temporary stream closes at the end of this statement, so the pid is in the file before
    // the slow initdb begins and other processes' sweeps see a living owner.
    std::ofstream(dir_ + OwnerFile) << getpid() << "\n";
    if (IsRoot()) {
        passwd* owner = getpwnam("postgres");
        if (!owner) throw std::runtime_error("running as root needs the 'postgres' user to run PostgreSQL");
        // mkdtemp makes the folder open to its creator alone; without the change of owner, initdb
        // as postgres could not create the data folder.
        if (chown(dir_.c_str(), owner->pw_uid, owner->pw_gid) != 0) throw std::runtime_error("chown failed");
    }
    int status = Subprocess::Run(AsOwner({BinDir() + "/initdb", "-D", dir_ + "/data", "-A", "trust", "-U", User(),
                                          "-E", "UTF8", "--no-sync", "--no-instructions"}),
                                 dir_ + "/initdb.log", ToolTimeout);
    if (status != 0) throw std::runtime_error("initdb failed: " + ReadAll(dir_ + "/initdb.log"));
    // Appended after what initdb wrote: PostgreSQL takes the last value of a repeated setting.
    // ExtraConfig comes last for the same reason and can override the lines before it.
    std::ofstream conf(dir_ + "/data/postgresql.conf", std::ios::app);
    conf << "listen_addresses = ''\n"
         << "unix_socket_directories = '" << dir_ << "'\n"
         << "port = " << port_ << "\n"
         << "max_connections = " << options.MaxConnections << "\n"
         << "fsync = " << (options.Fsync ? "on" : "off") << "\n"
         << (options.Fsync ? "" : "synchronous_commit = off\nfull_page_writes = off\n") << options.ExtraConfig
         << "\n";
    // Flushes the settings to disk; a server started with them still in the buffer would miss
    // them.
    conf.close();
    Start();
}

// An exception leaving a destructor would end the test program, so a failed stop is only printed,
// and the folder is removed all the same.
PostgresServer::~PostgresServer() {
    try {
        Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not stop the test database: %s\n", e.what());
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// initdb and pg_ctl refuse to run as root. The "--" ends runuser's own options, so that -D and the
// rest go to the program.
std::vector<std::string> PostgresServer::AsOwner(std::vector<std::string> argv) const {
    if (!IsRoot()) return argv;
    argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    return argv;
}

// Because of -w, a start returns once the server accepts connections and a stop once it is down.
// Fast mode cuts open sessions rather than waiting for them. pg_ctl.log is appended to, so the
// returned text also holds the output of earlier calls.
std::string PostgresServer::PgCtl(const std::string& action) const {
    std::vector<std::string> argv = {BinDir() + "/pg_ctl", "-D", dir_ + "/data", "-w", "-l", dir_ + "/server.log"};
    if (action == "stop" || action == "restart") argv.insert(argv.end(), {"-m", "fast"});
    argv.push_back(action);
    std::string out = dir_ + "/pg_ctl.log";
    int status = Subprocess::Run(AsOwner(argv), out, ToolTimeout);
    if (status != 0) throw std::runtime_error("pg_ctl " + action + " failed: " + ReadAll(out) + ReadAll(dir_ + "/server.log"));
    return ReadAll(out);
}

void PostgresServer::Start() { PgCtl("start"); }

void PostgresServer::Restart() { PgCtl("restart"); }

void PostgresServer::Stop() {
    // pg_ctl fails when no server runs; the check lets the destructor follow an explicit Stop.
    if (std::filesystem::exists(dir_ + "/data/postmaster.pid")) PgCtl("stop");
}

// libpq takes a host that begins with a slash as a socket folder; the port then only selects the
// socket file's name in it.
std::string PostgresServer::ConnectionString() const {
    return "host=" + dir_ + " port=" + std::to_string(port_) + " user=" + User() + " dbname=postgres";
}

// Standard output and error share one file, so the exception carries the tool's message, and a
// successful result includes any warnings.
std::string PostgresServer::RunTool(const std::string& tool, const std::vector<std::string>& args,
                                    int timeoutSeconds) const {
    std::vector<std::string> argv = {BinDir() + "/" + tool};
    argv.insert(argv.end(), args.begin(), args.end());
    char name[] = "/tmp/hd-pgtool-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    int status = Subprocess::Run(argv, name, std::chrono::seconds(timeoutSeconds));
    std::string out = ReadAll(name);
    std::filesystem::remove(name);
    if (status != 0) throw std::runtime_error(tool + " failed: " + out);
    return out;
}

void PostgresServer::Sql(const std::string& sql) const {
    // -X keeps a personal .psqlrc from changing the behaviour.
    RunTool("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", ConnectionString(), "-c", sql},
            static_cast<int>(ToolTimeout.count()));
}

}  // namespace hd::server::testing

namespace hd::server::testing {

// -A and -t drop alignment, headers and the row count: "SELECT 1, 2" gives "1|2", and no rows give
// an empty string.
std::string PostgresServer::Query(const std::string& sql) const {
    std::string out = RunTool("psql", {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", ConnectionString(), "-c", sql},
                              static_cast<int>(ToolTimeout.count()));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace hd::server::testing
