/*
 * Creates the version table if it is missing and seeds it with 0 when empty. It refuses a database
 * newer than the newest known file, then runs each newer schema file and records its version. All
 * of this happens in one transaction that holds an advisory lock. A failing file throws before the
 * commit.
 */
#include "core/shopdb/shop_schema.h"

#include <string>

#include "core/shopdb/schema_files.h"

namespace vendaro::shopdb {

namespace {
// Any number of the program's own: the lock only keeps two starting tills apart.
constexpr const char* kSchemaLock = "7310052";
}  // namespace

int KnownSchemaVersion() {
    int version = 0;
    for (const SchemaFile& f : SchemaFiles()) {
        version = std::max(version, f.version);
    }
    return version;
}

int ApplySchema(PgConnection& c) {
    DbTransaction t(c);
    // A transaction-level advisory lock is released at commit or rollback. A second till starting
    // at once waits here, then reads the version the first one committed.
    c.exec("SELECT pg_advisory_xact_lock($1::bigint)", {kSchemaLock});
    c.exec("CREATE TABLE IF NOT EXISTS schema_version (verze integer NOT NULL)");
    Rows rows = c.exec("SELECT verze FROM schema_version");
    // With no version row, every file counts as newer than 0.
    if (rows.size() == 0) {
        c.exec("INSERT INTO schema_version (verze) VALUES (0)");
        rows = c.exec("SELECT verze FROM schema_version");
    }
    int version = std::stoi(rows.at(0, 0));
    if (version > KnownSchemaVersion()) {
        throw DatabaseError("databáze obchodu má novější schéma (" + std::to_string(version) +
                            ") než tato pokladna (" + std::to_string(KnownSchemaVersion()) +
                            "); aktualizujte pokladnu");
    }
    // Files are taken in the order SchemaFiles lists them. The stored version moves to each file's
    // version right after that file runs, and files at or below it are skipped.
    for (const SchemaFile& f : SchemaFiles()) {
        if (f.version <= version) {
            continue;
        }
        try {
            c.execScript(f.sql);
        } catch (const DatabaseError& e) {
            throw DatabaseError(std::string("schéma ") + f.name + ": " + e.what());
        }
        c.exec("UPDATE schema_version SET verze = $1", {std::to_string(f.version)});
        version = f.version;
    }
    t.commit();
    return version;
}

}  // namespace vendaro::shopdb
