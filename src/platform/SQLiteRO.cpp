/*
 * Opens a database for one statement and copies each result row out as text. Any failure gives no
 * result at all, whereas a query without matches gives an empty list.
 */
#include "platform/SQLiteRO.h"

#include <sqlite3.h>

#include "base/ScopeGuard.h"
#include "base/Text.h"
#include "platform/FileSystem.h"

namespace trell::SQLiteRO {
namespace {

Row currentRow(sqlite3_stmt* query) {
    Row row(sqlite3_column_count(query));
    for (int column = 0; column < std::ssize(row); ++column) {
        const unsigned char* text = sqlite3_column_text(query, column);
        // SQLite's text is valid only until the next step, so it is copied here.
        if (text) row[column] = repairUTF8(reinterpret_cast<const char*>(text));
    }
    return row;
}

}  // namespace

std::optional<std::vector<Row>> rows(const Path& database, const std::string& statement) {
    if (!isRegularFile(database)) return std::nullopt;
    sqlite3* connection = nullptr;
    sqlite3_stmt* query = nullptr;
    // The statement goes before its connection, which SQLite will not close while statements
    // remain. Both calls accept null, so this serves every early return.
    const ScopeGuard release([&] {
        sqlite3_finalize(query);
        sqlite3_close(connection);
    });
    if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return std::nullopt;
    // A statement that is empty or only a comment prepares successfully but yields no query.
    if (sqlite3_prepare_v2(connection, statement.c_str(), -1, &query, nullptr) != SQLITE_OK || !query) {
        return std::nullopt;
    }

    std::vector<Row> result;
    int step = 0;
    while ((step = sqlite3_step(query)) == SQLITE_ROW) result.push_back(currentRow(query));
    if (step != SQLITE_DONE) return std::nullopt;
    return result;
}

}  // namespace trell::SQLiteRO
