/*
 * Holds the preferences in one process-wide map behind a mutex and moves them to and from a JSON
 * file. Apart from Reload, the public methods that touch values reach the map through Loaded,
 * which reads the file on first use and registers a save at engine shutdown. Changes only mark the
 * store dirty; the disk is written by Save or by the shutdown hook, both through SaveLocked.
 * Loaded and SaveLocked do not lock, so their callers must hold the mutex, which is not recursive.
 */
#include "framework/preferences.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <variant>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"

namespace framework {

namespace {
namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

struct Store {
    std::mutex mutex;
    bool loaded = false;
    bool dirty = false;
    std::map<std::string, Value> values;
    // The engine generation that already has the shutdown hook, so each generation gets one hook
    // however often Loaded runs.
    unsigned hooked_generation = 0;
};
Store& S() {
    static Store s;
    return s;
}

// File format: {"version": 1, "values": {"key": {"int": 3} | {"float": 0.5} | {"string": "x"}}}
void Parse(const std::string& text, std::map<std::string, Value>& out) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("values") || !doc["values"].IsObject())
        throw engine::IOException("not a preferences file");
    for (auto& m : doc["values"].GetObject()) {
        // A malformed entry is skipped rather than thrown on, so one bad value does not cost the
        // others.
        if (!m.value.IsObject() || m.value.MemberCount() != 1) continue;
        const auto& v = *m.value.MemberBegin();
        std::string kind = v.name.GetString(), key(m.name.GetString(), m.name.GetStringLength());
        // The value must fit its kind: {"int": 3.5} is dropped, while {"float": 2} is accepted
        // because IsNumber also takes whole numbers.
        if (kind == "int" && v.value.IsInt())
            out[key] = v.value.GetInt();
        else if (kind == "float" && v.value.IsNumber())
            out[key] = static_cast<float>(v.value.GetDouble());
        else if (kind == "string" && v.value.IsString())
            out[key] = std::string(v.value.GetString(), v.value.GetStringLength());
    }
}

std::string Serialise(const std::map<std::string, Value>& values) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("version");
    w.Int(1);
    w.Key("values");
    w.StartObject();
    for (const auto& [key, value] : values) {
        w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        w.StartObject();
        if (auto* i = std::get_if<int>(&value)) {
            w.Key("int");
            w.Int(*i);
        } else if (auto* f = std::get_if<float>(&value)) {
            w.Key("float");
            w.Double(static_cast<double>(*f));
        } else {
            const auto& s = std::get<std::string>(value);
            w.Key("string");
            w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
        }
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
    return {buf.GetString(), buf.GetSize()};
}

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw engine::IOException(what + " \"" + path + "\": " + std::strerror(errno));
}

// Write to a temporary file, flush it to disk, rename it over the store,
// then flush the folder so the rename itself survives a power cut.
void WriteAtomically(const std::string& path, const std::string& bytes) {
    fs::path target(path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Beside the target, because rename replaces a file in one step only within one file system;
    // the process id keeps two processes off the same temporary file.
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Fail("Could not write", temp);
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked. If 4 of 10 go out, the next turn starts at
        // offset 4 with 6 left.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            Fail("Could not write", temp);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        Fail("Could not write", temp);
    }
    // The contents must be on disk by now; otherwise a power cut could keep the new name but lose
    // the data behind it.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        Fail("Could not replace", path);
    }
    // Best effort: the new file is already in place, so a failure here does not fail the save.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool HasFolder() { return !engine::Application::persistentDataPath().empty(); }

void SaveLocked(Store& s) {
    if (!HasFolder())
        throw engine::IOException("Preferences: there is no persistent data folder to save them in");
    WriteAtomically(Preferences::FilePath(), Serialise(s.values));
    // Reached only when the write succeeded; a failed one leaves the flag as it was, so unsaved
    // changes are still due at shutdown.
    s.dirty = false;
}

// Loads once and saves at the engine's shutdown (the quit moment) when changed.
Store& Loaded() {
    Store& s = S();
    if (engine::Engine* eng = engine::Engine::Current();
        eng && !eng->IsShutDown() && s.hooked_generation != eng->Generation()) {
        s.hooked_generation = eng->Generation();
        // The hook locks the mutex that the caller of Loaded is already holding, so it has to run
        // later and not from within AddShutdownHook.
        eng->AddShutdownHook([] {
            Store& st = S();
            std::lock_guard lock(st.mutex);
            // Without a data folder (a bare `ferlow lua` run) they live in memory only.
            if (!st.dirty || !HasFolder()) return;
            try {
                SaveLocked(st);
            } catch (const std::exception& e) {
                engine::Debug::LogException(e);
            }
        });
    }
    if (s.loaded) return s;
    // Set before the read, so a missing folder or file counts as an empty store and is not looked
    // for again until Reload.
    s.loaded = true;
    s.values.clear();
    if (!HasFolder()) return s;
    const std::string path = Preferences::FilePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) return s;
    std::stringstream text;
    text << in.rdbuf();
    try {
        Parse(text.str(), s.values);
    } catch (const std::exception&) {
        // Keep the unreadable file for whoever wants to look at it.
        std::error_code ec;
        fs::rename(path, path + ".unreadable", ec);
        engine::Debug::LogError("Preferences: \"" + path + "\" is not a preferences file; moved to \"" + path +
                                ".unreadable\" and starting empty");
        s.values.clear();
    }
    return s;
}

template <class T>
void Put(const std::string& key, T value) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    Loaded().values[key] = Value(std::move(value));
    s.dirty = true;
}

template <class T>
T Read(const std::string& key, T fallback) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto& values = Loaded().values;
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    // The kinds do not convert: an int 3 read through GetFloat gives the fallback, not 3.0.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return fallback;
}
}  // namespace

std::string Preferences::FilePath() { return engine::Application::persistentDataPath() + "/preferences.json"; }

void Preferences::SetInt(const std::string& key, int value) { Put(key, value); }
void Preferences::SetFloat(const std::string& key, float value) { Put(key, value); }
void Preferences::SetString(const std::string& key, const std::string& value) { Put(key, value); }
int Preferences::GetInt(const std::string& key, int fallback) { return Read(key, fallback); }
float Preferences::GetFloat(const std::string& key, float fallback) { return Read(key, fallback); }
std::string Preferences::GetString(const std::string& key, const std::string& fallback) { return Read(key, fallback); }

bool Preferences::HasKey(const std::string& key) {
    std::lock_guard lock(S().mutex);
    return Loaded().values.count(key) > 0;
}

void Preferences::DeleteKey(const std::string& key) {
    std::lock_guard lock(S().mutex);
    if (Loaded().values.erase(key) > 0) S().dirty = true;
}

void Preferences::DeleteAll() {
    std::lock_guard lock(S().mutex);
    // Loaded comes first so that the file counts as read; otherwise the next use would bring the
    // old values back.
    Loaded().values.clear();
    S().dirty = true;
}

void Preferences::Save() {
    std::lock_guard lock(S().mutex);
    // Loading first matters here too: saving an untouched store would otherwise replace the file
    // with an empty one.
    SaveLocked(Loaded());
}

void Preferences::Reload() {
    std::lock_guard lock(S().mutex);
    S().loaded = false;
    // Unsaved changes are dropped, and with dirty cleared the shutdown hook does not write the
    // emptied map over the file.
    S().dirty = false;
    S().values.clear();
}

}  // namespace framework
