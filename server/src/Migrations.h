// The schema as a numbered list of steps; start-up applies the missing ones in one transaction.
#pragma once

#include <pqxx/pqxx>

#include <vector>

namespace hd::server {

struct Migration {
    int Version;
    const char* Sql;
};

class Migrations {
public:
    static const std::vector<Migration>& All();
    // Applies the steps newer than the database's; returns how many. Servers starting together take
    // turns on an advisory lock, so each step runs once.
    static int Apply(pqxx::connection& conn);
};

}  // namespace hd::server
