#pragma once
// A test application package holding localization documents: written as a
// real folder, and on request as a real zip file (optionally under an entry prefix).
#include <zip.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/engine.hpp"
#include "framework/async_result.hpp"
#include "support/temp_dir.hpp"

namespace ferlow_test {

class LocalizationPackage {
public:
    // `doc` is the document under Resources/LuaLocalizations/, e.g. "default/ui.xml".
    LocalizationPackage& Doc(const std::string& doc, const std::string& xml) {
        files_["Resources/LuaLocalizations/" + doc] = xml;
        return *this;
    }
    LocalizationPackage& File(const std::string& path, const std::string& bytes) {
        files_[path] = bytes;
        return *this;
    }

    // The package as a folder; returns its root.
    std::string WriteFolder(const std::string& name = "pkg") const {
        for (const auto& [path, bytes] : files_) dir_->Write(name + "/" + path, bytes);
        std::filesystem::create_directories(*dir_ / name);
        return (*dir_ / name).string();
    }

    // The package as a zip file with every entry under `prefix` ("" or "game/").
    std::string WriteZip(const std::string& prefix = "", const std::string& name = "pkg.zip") const {
        std::string path = (*dir_ / name).string();
        int error = 0;
        zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!za) throw std::runtime_error("zip_open failed");
        for (const auto& [entry, bytes] : files_) {
            // The map outlives zip_close, so the buffers need no copy.
            zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
            if (!s || zip_file_add(za, (prefix + entry).c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(s);
                zip_discard(za);
                throw std::runtime_error("zip_file_add failed");
            }
        }
        if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
        return path;
    }

    const TempDir& Dir() const { return *dir_; }

private:
    std::map<std::string, std::string> files_;
    std::unique_ptr<TempDir> dir_ = std::make_unique<TempDir>();  // movable package
};

// A <resources> document holding `body`.
inline std::string Resources(const std::string& body) { return "<resources>" + body + "</resources>"; }
inline std::string Str(const std::string& name, const std::string& text) {
    return "<string name=\"" + name + "\">" + text + "</string>";
}

// Steps frames until `result` is done, at most `maxFrames`; returns the frames taken.
inline int StepUntilDone(engine::Engine& eng, const framework::AsyncResultBase& result, int maxFrames = 20) {
    int frames = 0;
    while (!result.IsDone() && frames < maxFrames) {
        eng.Step();
        ++frames;
    }
    return frames;
}

}  // namespace ferlow_test
