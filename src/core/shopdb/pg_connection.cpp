/*
 * Wraps libpq for the shop database. The constructor opens a connection from separate keyword and
 * value arrays and silences server notices. exec sends one parameterised statement and copies
 * every value of the result into Rows as an owned string, keeping NULL as nullopt. execScript runs
 * a text of several statements. Every result is freed by ResultOwner and checked by Check, which
 * turns any status other than success into a DatabaseError. DbTransaction sends BEGIN when
 * constructed and ROLLBACK from its destructor unless commit() went through.
 */
#include "core/shopdb/pg_connection.h"

#include <libpq-fe.h>

namespace vendaro::shopdb {

namespace {

// libpq messages end with a newline. Trailing newlines and spaces are stripped, and a null text
// reads as empty.
std::string Trimmed(const char* text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// The server's notices ("already exists, skipping") are not for the till's standard error.
void IgnoreNotice(void*, const char*) {}

// Frees the result on every way out of exec and execScript, including when Check throws.
struct ResultOwner {
    PGresult* r;
    ~ResultOwner() { PQclear(r); }
};

// A result that is not a success becomes the DatabaseError of its message.
void Check(PGconn* conn, PGresult* r) {
    // libpq gives a null result (for example when the connection is lost) the status
    // PGRES_FATAL_ERROR, so it throws as well; its message is then taken from the connection.
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::string message = Trimmed(r != nullptr ? PQresultErrorMessage(r) : PQerrorMessage(conn));
        if (message.empty()) {
            message = Trimmed(PQerrorMessage(conn));
        }
        throw DatabaseError(message.empty() ? "spojení s databází obchodu selhalo" : message);
    }
}

}  // namespace

// vendaro::shopdb::Rows::at checks the row and the column with vector::at, so a bad index throws
// std::out_of_range. A NULL value reads as the same empty string every time.
const std::string& Rows::at(std::size_t row, std::size_t column) const {
    static const std::string kNull;
    const auto& value = rows.at(row).at(column);
    return value ? *value : kNull;
}

PgConnection::PgConnection(const ConnectionSettings& s, std::chrono::seconds timeout) {
    const std::string port = std::to_string(s.port);
    // A timeout of zero or less becomes 1 second, because libpq takes 0 as waiting without limit.
    const std::string connectTimeout = std::to_string(std::max<long long>(1, timeout.count()));
    // Keyword by keyword: a value can never add a keyword of its own.
    std::vector<const char*> keys{
        "host", "port", "dbname", "user", "connect_timeout", "application_name", "client_encoding"};
    // The values point into `s`, `port` and `connectTimeout`, all of which outlive the
    // PQconnectdbParams call.
    std::vector<const char*> values{s.host.c_str(), port.c_str(),           s.database.c_str(),
                                    s.user.c_str(), connectTimeout.c_str(), "vendaro",
                                    "UTF8"};
    if (!s.password.empty()) {
        keys.push_back("password");
        values.push_back(s.password.c_str());
    }
    // Both arrays end with a null pointer. expand_dbname 0 makes libpq take the database as a
    // plain name, never as a connection string.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    // PQconnectdbParams returns an object even when it fails. Its message is read before PQfinish
    // frees it.
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = conn_ != nullptr ? Trimmed(PQerrorMessage(conn_)) : "";
        PQfinish(conn_);
        conn_ = nullptr;
        throw DatabaseError(message.empty() ? "databázi obchodu nelze zastihnout" : message);
    }
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
}

PgConnection::~PgConnection() {
    PQfinish(conn_);
}

// Types and formats are passed as null, so every parameter goes as text; nullopt is sent as SQL
// NULL.
Rows PgConnection::exec(const std::string& sql, const Params& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) {
        values.push_back(p ? p->c_str() : nullptr);
    }
    ResultOwner r{PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0)};
    Check(conn_, r.r);
    Rows rows;
    const int n = PQntuples(r.r);
    const int fields = PQnfields(r.r);
    rows.rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& row = rows.rows.emplace_back();
        for (int j = 0; j < fields; ++j) {
            if (PQgetisnull(r.r, i, j)) {
                row.emplace_back(std::nullopt);
            } else {
                // Each value is copied with its length from PQgetlength rather than up to the
                // first zero byte.
                row.emplace_back(
                    std::string(PQgetvalue(r.r, i, j), static_cast<std::size_t>(PQgetlength(r.r, i, j))));
            }
        }
    }
    return rows;
}

void PgConnection::execScript(const std::string& sql) {
    ResultOwner r{PQexec(conn_, sql.c_str())};
    Check(conn_, r.r);
}

// If BEGIN throws, the constructor throws too, so no object exists and no ROLLBACK is sent.
DbTransaction::DbTransaction(PgConnection& c) : c_(c) {
    c_.exec("BEGIN");
}

DbTransaction::~DbTransaction() {
    if (!done_) {
        try {
            c_.exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // A broken connection rolls back on its own.
        }
    }
}

// If COMMIT throws, done_ stays false and the destructor still tries ROLLBACK.
void DbTransaction::commit() {
    c_.exec("COMMIT");
    done_ = true;
}

}  // namespace vendaro::shopdb
