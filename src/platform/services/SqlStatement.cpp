// Thin ownership and binding helpers over sqlite3_stmt.
#include "platform/services/SqlStatement.h"

#include <sqlite3.h>

#include <utility>

namespace hd {

// Holds compiled SQLite statements and wraps each single run of one. SqlStatement owns the handle;
// SqlQuery borrows it, binds during construction, is stepped and read, and hands it back in its
// destructor. A query must therefore end before its statement is destroyed or assigned to, and
// before another query uses the same statement.
static_assert(SqlOk == SQLITE_OK);

SqlStatement::SqlStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqlStatement::~SqlStatement() { sqlite3_finalize(stmt_); }

SqlStatement::SqlStatement(SqlStatement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

// A reset keeps the bound values, so they are cleared separately; otherwise the next use could
// inherit a parameter it did not bind.
SqlQuery::~SqlQuery() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqlQuery::Step() { return bindError_ != SQLITE_OK ? bindError_ : sqlite3_step(stmt_); }

// Keeps the first failure, which Step then returns without running the statement, so it never runs
// with an argument missing.
void SqlQuery::Keep(int rc) {
    if (bindError_ == SQLITE_OK) bindError_ = rc;
}

void SqlQuery::Bind(int index, int64_t value) { Keep(sqlite3_bind_int64(stmt_, index, value)); }
void SqlQuery::Bind(int index, double value) { Keep(sqlite3_bind_double(stmt_, index, value)); }

void SqlQuery::Bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the argument may be gone before Step.
    Keep(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
}

void SqlQuery::Bind(int index, const std::vector<uint8_t>& value) {
    // An empty vector has no data pointer, and a null pointer would bind NULL instead of an empty blob.
    Keep(value.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                       : sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()),
                                           SQLITE_TRANSIENT));
}

bool SqlQuery::IsNull(int column) const { return Type(column) == SQLITE_NULL; }
int SqlQuery::Type(int column) const { return sqlite3_column_type(stmt_, column); }
int64_t SqlQuery::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double SqlQuery::Real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string SqlQuery::Text(int column) const {
    // The text is fetched before its length, because the fetch may convert the value and change
    // its byte count.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::vector<uint8_t> SqlQuery::Blob(int column) const {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    // NULL and an empty blob both come out as an empty vector; IsNull tells them apart.
    return data ? std::vector<uint8_t>(data, data + sqlite3_column_bytes(stmt_, column)) : std::vector<uint8_t>();
}

}  // namespace hd
