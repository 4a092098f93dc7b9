#pragma once
// The shop database's schema: the project's files sql/shopdb/NNN_name.sql, built into the program
// (a till applies them without a copy of the project).
#include <span>

namespace vendaro::shopdb {

struct SchemaFile {
    int version;  // NNN
    const char* name;
    const char* sql;
};

// In version order.
std::span<const SchemaFile> SchemaFiles();

}  // namespace vendaro::shopdb
