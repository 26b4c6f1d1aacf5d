// The default class path: the jars of the application package's java/ folder.
#ifdef FERLOW_HAS_JNI
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/java/jvm.hpp"
#include "engine/zip_reader.hpp"

namespace engine::jvm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kJarFolder = "java";

// "java/name.jar" directly in the folder (nested folders are not searched,
// as for a package folder).
bool IsPackageJar(const std::string& entry) {
    const std::string prefix = std::string(kJarFolder) + "/";
    if (entry.rfind(prefix, 0) != 0 || entry.size() <= prefix.size() + 4) return false;
    std::string name = entry.substr(prefix.size());
    return name.find('/') == std::string::npos && name.ends_with(".jar");
}

// Copies the zipped package's jars into a folder of the temporary cache. Each
// is written beside its final name and renamed, so a VM never reads half a jar.
std::vector<std::string> ExtractJars(const std::string& zip) {
    std::vector<std::string> entries;
    for (auto& e : ZipReader::ListEntries(zip))
        if (IsPackageJar(e)) entries.push_back(e);
    if (entries.empty()) return {};
    std::sort(entries.begin(), entries.end());
    fs::path base = Application::temporaryCachePath().empty() ? fs::temp_directory_path() / "ferlow"
                                                               : fs::path(Application::temporaryCachePath());
    fs::path folder = base / kJarFolder;
    fs::create_directories(folder);
    std::vector<std::string> jars;
    for (const auto& entry : entries) {
        auto bytes = ZipReader::ReadEntry(zip, entry);
        if (!bytes) continue;
        fs::path target = folder / fs::path(entry).filename();
        fs::path partial = target;
        partial += ".part" + std::to_string(::getpid());
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
            if (!out) throw IOException("cannot write " + partial.string());
        }
        fs::rename(partial, target);
        jars.push_back(target.string());
    }
    return jars;
}

}  // namespace

std::vector<std::string> PackageJars() {
    const std::string& root = Application::dataPath();
    // No package loaded: nothing, rather than a java/ folder of the working directory.
    if (root.empty()) return {};
    std::error_code ec;
    try {
        if (fs::is_directory(root, ec)) return JavaBridge::JarsIn(fs::path(root) / kJarFolder);
        if (fs::is_regular_file(root, ec) && ZipReader::LooksLikeZip(root)) return ExtractJars(root);
    } catch (const std::exception& e) {
        // The VM still starts; classes of those jars are then missing.
        Debug::LogWarning(std::string("Java class path: the package's jars are left out: ") + e.what());
    }
    return {};
}

}  // namespace engine::jvm
#endif
