#pragma once
// Localised entries by key, with typed reads. A typed read of an absent key
// gives the caller's default; a read of the wrong kind throws
// engine::InvalidCastException (an int entry reads as a float, and any entry
// reads as text).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/localization/localization_value.hpp"

namespace framework {

class LocalizationTable {
public:
    // Adds an entry; false (and nothing changes) when the key is taken.
    bool Insert(std::string key, LocalizationValue value);
    // Entries of `over` replace this table's entries of the same key.
    void Merge(const LocalizationTable& over);

    const LocalizationValue* Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The entry as text (see ToText), none when absent.
    std::optional<std::string> Get(std::string_view key) const;

    std::string GetString(std::string_view key, std::string defaultValue = {}) const;
    std::int64_t GetInt(std::string_view key, std::int64_t defaultValue = 0) const;
    double GetFloat(std::string_view key, double defaultValue = 0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    engine::Color GetColor(std::string_view key, engine::Color defaultValue = {}) const;
    engine::Vector2 GetVector2(std::string_view key, engine::Vector2 defaultValue = {}) const;

    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    std::vector<std::string> Keys() const;
    const std::map<std::string, LocalizationValue, std::less<>>& Entries() const { return entries_; }

private:
    template <class T>
    T Read(std::string_view key, LocalizationKind kind, T defaultValue) const;
    std::map<std::string, LocalizationValue, std::less<>> entries_;
};

}  // namespace framework
