/*
 * Keeps entries in a map ordered by key and reads them back by kind. Every lookup goes through
 * Find; the numeric, bool, color and vector getters share Read, which decides between the stored
 * value, the caller's default and an exception, while text reads go through Get and accept every
 * kind. Insert lets the first value of a key win and Merge lets the last one win, so a loader can
 * detect duplicates with one and layer overrides with the other.
 */
#include "framework/localization/localization_table.hpp"

#include "engine/exceptions.hpp"

namespace framework {

namespace {
// "int" is the one kind name that starts with a vowel, so messages read "an int, not a bool".
std::string WithArticle(LocalizationKind kind) {
    return (kind == LocalizationKind::Int ? "an " : "a ") + std::string(KindName(kind));
}
}  // namespace

bool LocalizationTable::Insert(std::string key, LocalizationValue value) {
    return entries_.try_emplace(std::move(key), std::move(value)).second;
}

void LocalizationTable::Merge(const LocalizationTable& over) {
    for (const auto& [key, value] : over.entries_) entries_.insert_or_assign(key, value);
}

const LocalizationValue* LocalizationTable::Find(std::string_view key) const {
    // The map's transparent comparator (std::less<>) lets a string_view be looked up without
    // building a std::string.
    auto it = entries_.find(key);
    // The pointer refers into the map: later inserts leave it valid, a Merge that replaces the key
    // changes the value behind it, and it dangles once the table is destroyed.
    return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::string> LocalizationTable::Get(std::string_view key) const {
    if (const auto* v = Find(key)) return ToText(*v);
    return std::nullopt;
}

// T must be an alternative of LocalizationValue, and `kind` must be the one that matches T, since
// it serves only the error message.
template <class T>
T LocalizationTable::Read(std::string_view key, LocalizationKind kind, T defaultValue) const {
    const auto* v = Find(key);
    if (!v) return defaultValue;
    if (const T* typed = std::get_if<T>(v)) return *typed;
    // An int entry widens to double, so an entry of 3 gives 3.0 from GetFloat. Nothing converts
    // the other way: GetInt on 1.5 throws.
    if constexpr (std::is_same_v<T, double>) {
        if (const auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    }
    throw engine::InvalidCastException("The localization entry \"" + std::string(key) + "\" is " +
                                       WithArticle(KindOf(*v)) + ", not " + WithArticle(kind) + ".");
}

std::string LocalizationTable::GetString(std::string_view key, std::string defaultValue) const {
    auto text = Get(key);
    return text ? std::move(*text) : std::move(defaultValue);
}

std::int64_t LocalizationTable::GetInt(std::string_view key, std::int64_t defaultValue) const {
    return Read<std::int64_t>(key, LocalizationKind::Int, defaultValue);
}

double LocalizationTable::GetFloat(std::string_view key, double defaultValue) const {
    return Read<double>(key, LocalizationKind::Float, defaultValue);
}

bool LocalizationTable::GetBool(std::string_view key, bool defaultValue) const {
    return Read<bool>(key, LocalizationKind::Bool, defaultValue);
}

engine::Color LocalizationTable::GetColor(std::string_view key, engine::Color defaultValue) const {
    return Read<engine::Color>(key, LocalizationKind::Color, defaultValue);
}

engine::Vector2 LocalizationTable::GetVector2(std::string_view key, engine::Vector2 defaultValue) const {
    return Read<engine::Vector2>(key, LocalizationKind::Vector2, defaultValue);
}

std::vector<std::string> LocalizationTable::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& [key, value] : entries_) keys.push_back(key);
    return keys;
}

}  // namespace framework
