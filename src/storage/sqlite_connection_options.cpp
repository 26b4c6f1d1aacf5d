/*
 * Turns a connection string of key=value segments separated by ';' into a SqliteConnectionOptions.
 * Parse cuts the text into segments, unquotes or trims each value and passes the pair to Apply,
 * which matches the normalised key and converts the value to the option's type. Segments are
 * applied from left to right, so a repeated key takes its last value. A malformed part throws
 * through Invalid, so the caller never receives half-filled options. JournalModeKeyword goes the
 * other way, from an enum value to SQL text.
 */
#include "storage/sqlite_connection_options.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/exceptions.hpp"

namespace storage {

namespace {

std::string_view Trim(std::string_view s) {
    // The cast matters: std::isspace is undefined for a negative char, which a byte of non-ASCII
    // text can be.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Lower case without spaces, so "Data Source", "DataSource" and "data source" match.
std::string NormaliseKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Being noreturn lets ParseBool and ParseJournalMode end in a call to it without returning a
// value.
[[noreturn]] void Invalid(const std::string& message) { throw engine::ArgumentException(message); }

bool ParseBool(std::string_view key, const std::string& value) {
    std::string v = Lower(value);
    if (v == "true" || v == "yes" || v == "on" || v == "1") return true;
    if (v == "false" || v == "no" || v == "off" || v == "0") return false;
    Invalid("Connection string: '" + std::string(key) + "' must be True or False, not '" + value + "'");
}

int ParseMilliseconds(std::string_view key, const std::string& value) {
    int ms = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
    // from_chars stops at the first character that is not part of the number without reporting an
    // error, so the end check is what rejects "500ms". An empty value or one too large for int
    // comes back as an error code, and "-5" parses but fails the sign check.
    if (ec != std::errc{} || end != value.data() + value.size() || ms < 0) {
        Invalid("Connection string: '" + std::string(key) + "' must be a whole number of milliseconds, not '" + value + "'");
    }
    return ms;
}

SqliteJournalMode ParseJournalMode(std::string_view key, const std::string& value) {
    static constexpr std::pair<const char*, SqliteJournalMode> kModes[] = {
        {"delete", SqliteJournalMode::Delete}, {"truncate", SqliteJournalMode::Truncate},
        {"persist", SqliteJournalMode::Persist}, {"memory", SqliteJournalMode::Memory},
        {"wal", SqliteJournalMode::Wal},         {"off", SqliteJournalMode::Off},
    };
    std::string v = Lower(value);
    for (auto& [name, mode] : kModes) {
        if (v == name) return mode;
    }
    Invalid("Connection string: '" + std::string(key) + "' must be one of Delete, Truncate, Persist, Memory, WAL, Off, not '" + value + "'");
}

void Apply(SqliteConnectionOptions& o, std::string_view key, const std::string& value) {
    // Only the comparison uses the normalised form, in which "Busy Timeout" is "busytimeout";
    // error messages quote the key as it was written.
    std::string k = NormaliseKey(key);
    if (k == "datasource") {
        o.DataSource = value;
    } else if (k == "readonly") {
        o.ReadOnly = ParseBool(key, value);
    } else if (k == "failifmissing") {
        o.FailIfMissing = ParseBool(key, value);
    } else if (k == "busytimeout") {
        o.BusyTimeout = ParseMilliseconds(key, value);
    } else if (k == "foreignkeys") {
        o.ForeignKeys = ParseBool(key, value);
    } else if (k == "journalmode") {
        o.JournalMode = ParseJournalMode(key, value);
    } else {
        Invalid("Connection string keyword not supported: '" + std::string(key) + "'");
    }
}

}  // namespace

SqliteConnectionOptions SqliteConnectionOptions::Parse(std::string_view s) {
    SqliteConnectionOptions options;
    size_t i = 0;
    const size_t n = s.size();
    auto skipSpaces = [&] {
        while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    };
    while (i < n) {
        size_t start = i;
        while (i < n && s[i] != '=' && s[i] != ';') ++i;
        std::string_view key = Trim(s.substr(start, i - start));
        if (i == n || s[i] == ';') {
            // Empty segments (";;", a trailing ';') are allowed; a key without '=' is not.
            if (!key.empty()) Invalid("Connection string: '" + std::string(key) + "' has no '='");
            // Steps over the ';'. At the end of the string i becomes n + 1, which still ends the
            // loop.
            ++i;
            continue;
        }
        if (key.empty()) Invalid("Connection string: a value at offset " + std::to_string(start) + " has no key");
        ++i;  // '='
        skipSpaces();
        std::string value;
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
            const char quote = s[i++];
            bool closed = false;
            while (i < n) {
                // Inside quotes a ';' is ordinary text and a doubled quote stands for one, so
                // 'it''s;x' is read as it's;x. The other kind of quote needs no doubling.
                if (s[i] == quote) {
                    if (i + 1 < n && s[i + 1] == quote) {
                        value.push_back(quote);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value.push_back(s[i++]);
            }
            if (!closed) Invalid("Connection string: the value of '" + std::string(key) + "' has no closing quote");
            // Only spaces may stand between the closing quote and the next ';', so "a"b is
            // rejected rather than joined.
            skipSpaces();
            if (i < n && s[i] != ';') Invalid("Connection string: text after the quoted value of '" + std::string(key) + "'");
        } else {
            // An unquoted value runs to the next ';' and may itself contain '=': "Data Source=a=b"
            // gives "a=b". Outer spaces are trimmed, so a value that needs them has to be quoted.
            start = i;
            while (i < n && s[i] != ';') ++i;
            value = std::string(Trim(s.substr(start, i - start)));
        }
        if (i < n) ++i;  // ';'
        Apply(options, key, value);
    }
    // Checked after the loop because Data Source may stand anywhere in the string.
    if (options.DataSource.empty()) Invalid("Connection string: 'Data Source' is missing or empty (use :memory: for an in-memory database)");
    return options;
}

const char* JournalModeKeyword(SqliteJournalMode mode) {
    switch (mode) {
        case SqliteJournalMode::Default: return nullptr;
        case SqliteJournalMode::Delete: return "DELETE";
        case SqliteJournalMode::Truncate: return "TRUNCATE";
        case SqliteJournalMode::Persist: return "PERSIST";
        case SqliteJournalMode::Memory: return "MEMORY";
        case SqliteJournalMode::Wal: return "WAL";
        case SqliteJournalMode::Off: return "OFF";
    }
    // Reached only for a value that matches none of the enumerators; Open then treats it like
    // Default.
    return nullptr;
}

}  // namespace storage
