#pragma once
// The game's key-value preferences: ints, floats and strings by key, kept
// in memory and stored as JSON in `preferences.json` under the persistent
// data folder. Saved on demand (Save) and when the engine shuts down (the
// quit moment) if anything changed. A save writes a temporary file beside
// the store, flushes it to disk and renames it over the store, so a crash or
// kill mid-save leaves either the old or the new file, never a torn one.
// A store that cannot be read is moved aside (`preferences.json.unreadable`)
// with an error logged, and the preferences start empty. Without a
// persistent data folder (no package loaded) they live in memory only and
// Save throws IOException.
#include <string>

namespace framework {

class Preferences {
public:
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    // The stored value, or `fallback` when the key is missing or holds
    // another kind of value.
    static int GetInt(const std::string& key, int fallback = 0);
    static float GetFloat(const std::string& key, float fallback = 0);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store now (throws IOException when it cannot, or when there
    // is no persistent data folder).
    static void Save();
    // The store's file: preferences.json in the persistent data folder.
    static std::string FilePath();
    // Forgets what is in memory; the next use reads the file again.
    static void Reload();
};

}  // namespace framework
