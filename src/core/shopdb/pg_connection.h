#pragma once
// A connection to the shop database through libpq. Every statement goes with bound parameters
// (PQexecParams): no text from a till, a card or a user ever becomes part of SQL. The password is
// handed to libpq apart from everything else and never appears in a message.
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vendaro::shopdb {

// What a till needs to reach the shop database.
struct ConnectionSettings {
    std::string host;  // a host name, an address or a Unix socket folder
    int port = 5432;
    std::string database;
    std::string user;
    std::string password;  // may be empty (a trusted local connection, a ~/.pgpass file)
    bool operator==(const ConnectionSettings&) const = default;
};

// The database cannot be reached, or a statement failed. The text is libpq's (never the password).
class DatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The rows of a result, every value as text; a NULL reads as nothing.
struct Rows {
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::size_t size() const { return rows.size(); }
    const std::string& at(std::size_t row, std::size_t column) const;
};

using Params = std::vector<std::optional<std::string>>;

class PgConnection {
  public:
    // Connects within `timeout`; throws DatabaseError when it cannot.
    explicit PgConnection(const ConnectionSettings& settings,
                          std::chrono::seconds timeout = std::chrono::seconds(5));
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // One statement with its parameters ($1, $2 ...). Throws DatabaseError when it fails.
    Rows exec(const std::string& sql, const Params& params = {});
    // A script of the program's own (the schema files): several statements, no parameters.
    void execScript(const std::string& sql);

  private:
    pg_conn* conn_ = nullptr;
};

// A transaction for the life of a scope: rolled back unless commit() was called.
class DbTransaction {
  public:
    explicit DbTransaction(PgConnection& c);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    void commit();

  private:
    PgConnection& c_;
    bool done_ = false;
};

}  // namespace vendaro::shopdb
