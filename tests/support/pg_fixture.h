#pragma once
// A private PostgreSQL 15 cluster for tests: initdb and postgres run in a temporary folder, as
// "nobody" when the test runs as root (PostgreSQL refuses to run as root), listening on 127.0.0.1
// on a free port and on a Unix socket in the folder. TCP logins need the password, so the tills'
// path with a password is the one tested. stop() and start() take the server away and bring it
// back on the same port and data; the server is stopped and its folder removed with the object.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "core/shopdb/pg_connection.h"

namespace vendaro::testing {

class PgServer {
  public:
    // Creates and starts the cluster; throws std::runtime_error (with the server's log) when it
    // does not come up.
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    void start();
    // A fast shutdown: open connections are ended, as when the server goes away mid-day.
    void stop();
    bool running() const { return pid_ > 0; }

    // A new database; the settings a till uses for it (127.0.0.1, the port, the superuser and its
    // password).
    shopdb::ConnectionSettings createDatabase(const std::string& name) const;
    shopdb::ConnectionSettings settings(const std::string& database) const;
    int port() const { return port_; }

  private:
    void waitUntilReady();
    std::string log() const;

    std::filesystem::path root_;
    int port_ = 0;
    pid_t pid_ = -1;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace vendaro::testing
