/*
 * Moves whole files between disk and a std::string through C stdio in binary mode, so bytes pass
 * unchanged, and turns a failed step into a message built from errno.
 */
#include "lua/json_io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lua::json {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool Failed(const char* verb, const std::string& path, std::string& error) {
    error = std::string("cannot ") + verb + " '" + path + "': " + std::strerror(errno);
    return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return Failed("read", path, error);
    text.clear();
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) text.append(chunk, n);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells a short
    // read from a complete one.
    if (std::ferror(f.get())) return Failed("read", path, error);
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return Failed("write", path, error);
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) return Failed("write", path, error);
    // Buffered bytes may reach the disk only at fclose, so its result counts; release() keeps
    // FileCloser from closing the file twice.
    if (std::fclose(f.release()) != 0) return Failed("write", path, error);
    return true;
}

}  // namespace lua::json
