// SQLite statements prepared once and reused; parameters are always bound, never spliced into SQL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// SQLite's own handle types, declared as sqlite3.h declares them: only the engine's sources include it.
struct sqlite3;
struct sqlite3_stmt;

namespace hd {

// SQLite's result code for success (SQLITE_OK), checked against sqlite3.h where that is included.
inline constexpr int SqlOk = 0;

class SqlStatement {
public:
    SqlStatement() = default;
    // Ok() tells whether it compiled; the reason is in sqlite3_errmsg of the connection.
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }

private:
    friend class SqlQuery;
    sqlite3_stmt* stmt_ = nullptr;
};

// One use of a statement: binds the arguments to ?1, ?2, ... and resets the statement when it ends.
class SqlQuery {
public:
    template <class... Args>
    explicit SqlQuery(SqlStatement& statement, const Args&... args) : stmt_(statement.stmt_) {
        int index = 0;
        (Bind(++index, args), ...);
    }
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    // SQLITE_ROW, SQLITE_DONE or the error code (of a failed bind, if any).
    int Step();
    bool IsNull(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int Type(int column) const;
    int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;

private:
    void Bind(int index, int value) { Bind(index, static_cast<int64_t>(value)); }
    void Bind(int index, int64_t value);
    void Bind(int index, double value);
    void Bind(int index, const std::string& value);
    void Bind(int index, const std::vector<uint8_t>& value);
    void Keep(int rc);

    sqlite3_stmt* stmt_;
    int bindError_ = SqlOk;
};

}  // namespace hd
