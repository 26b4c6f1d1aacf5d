// app.json from anywhere, read the way `ferlow run` reads it: the same text is
// also the keys file, so an input that names "keys.json" in its settings
// reaches the keys reader too. Only the engine's own errors may come out.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/exceptions.hpp"
#include "host/app_package.hpp"

namespace {

const std::filesystem::path& PackageDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("ferlow-fuzz-app-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void Write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& dir = PackageDir();
    Write(dir / "app.json", data, size);
    Write(dir / "keys.json", data, size);
    try {
        (void)host::LoadAppPackage(dir.string());
    } catch (const engine::Exception&) {
    }
    return 0;
}
