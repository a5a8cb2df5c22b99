// A throw-away PostgreSQL cluster for tests and benchmarks: initdb into a temporary folder, listening only
// on a socket in that folder, removed at the end. As root, the cluster runs as the postgres user.
#pragma once

#include <string>
#include <vector>

namespace hd::server::testing {

struct PostgresOptions {
    // Off for tests, whose data need not survive a machine crash; on for figures that mean something.
    bool Fsync = false;
    int MaxConnections = 100;
    // Extra lines for postgresql.conf.
    std::string ExtraConfig;
};

class PostgresServer {
public:
    explicit PostgresServer(PostgresOptions options = {});
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A libpq connection string for the superuser on the database "postgres".
    std::string ConnectionString() const;
    const std::string& SocketDir() const { return dir_; }
    int Port() const { return port_; }
    static const std::string& User();
    // The folder of initdb, pg_ctl, psql and pgbench.
    static std::string BinDir();

    void Stop();
    void Start();
    // pg_ctl restart: every connection is cut, and the server is back when it returns.
    void Restart();
    // Runs SQL through psql; throws when it fails.
    void Sql(const std::string& sql) const;
    // The rows of a query, one a line, fields separated by '|'.
    std::string Query(const std::string& sql) const;
    // Runs a program of BinDir() (as the cluster's user when root) and returns its output; throws on failure.
    std::string RunTool(const std::string& tool, const std::vector<std::string>& args, int timeoutSeconds) const;

private:
    // Stops and removes the clusters of test processes that died without stopping them.
    static void StopAbandoned();
    std::vector<std::string> AsOwner(std::vector<std::string> argv) const;
    std::string PgCtl(const std::string& action) const;

    std::string dir_;
    int port_;
};

}  // namespace hd::server::testing
