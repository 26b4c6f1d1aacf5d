#pragma once
// One SQLite value as it crosses the storage layer: NULL, integer, real, text
// or blob, matching SQLite's five storage classes.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace storage {

using SqliteBlob = std::vector<std::uint8_t>;
using SqliteValue = std::variant<std::monostate, std::int64_t, double, std::string, SqliteBlob>;

// A value bound to a statement parameter. Name is the parameter as written in
// the text ("@id", ":id", "$id"; the prefix may be left off); an empty name
// binds by position to the next nameless "?".
struct SqliteParameter {
    std::string Name;
    SqliteValue Value;
};

}  // namespace storage
