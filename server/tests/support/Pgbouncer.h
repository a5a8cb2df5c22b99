// pgbouncer in front of some PostgreSQL clusters, on a socket in a folder of its own (as root: run by the
// postgres user, which pgbouncer insists on).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Subprocess.h"

namespace hd::server::testing {

class Pgbouncer {
public:
    // databases: name to the libpq connection string of its cluster.
    explicit Pgbouncer(const std::vector<std::pair<std::string, std::string>>& databases);
    ~Pgbouncer();

    // A libpq connection string for one of the databases, through pgbouncer.
    std::string ConnectionString(const std::string& database) const;

private:
    std::string dir_;
    int port_;
    std::unique_ptr<Subprocess> process_;
};

}  // namespace hd::server::testing
