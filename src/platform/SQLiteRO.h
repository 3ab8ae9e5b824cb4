// Read-only queries of other applications' databases.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Path.h"

namespace trell::SQLiteRO {

// A column is none for NULL.
using Row = std::vector<std::optional<std::string>>;

// Every row of one statement, or none when anything fails.
std::optional<std::vector<Row>> rows(const Path& database, const std::string& statement);

}  // namespace trell::SQLiteRO
