/*
 * Produces byte vectors that hold whole files: zip archives, PNG images and repeatable noise. A
 * test lists ZipEntry values, MakeZip turns them into archive bytes, and WriteFile can place these
 * below a TempFolder, from where ReadFileBytes brings them back. The functions share no state. A
 * failure to build an archive or an image is thrown as std::runtime_error.
 */
#pragma once
// Test helpers: real zip archives written with libzip, real PNG bytes written
// with libpng, and a temporary folder removed at the end of the test.
#include <png.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ferlow_test {

struct ZipEntry {
    std::string Path;
    std::vector<uint8_t> Bytes;
    bool Store = false;  // no compression: the entry's bytes lie in the file as they are
};

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> RandomBytes(size_t n, unsigned seed = 7) {
    // The standard fixes the mt19937 sequence, so one seed gives the same bytes on each run and
    // platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A zip archive in memory with the given entries, in order.
inline std::vector<uint8_t> MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the source; this extra one keeps the finished
    // bytes readable until zip_source_free below.
    zip_source_keep(buffer);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("zip_open_from_source failed");
    for (const auto& e : entries) {
        // The last argument 0 leaves the bytes owned by the caller. libzip reads them only in
        // zip_close, so entries must stay alive until then.
        zip_source_t* s = zip_source_buffer(za, e.Bytes.data(), e.Bytes.size(), 0);
        zip_int64_t i = zip_file_add(za, e.Path.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (i < 0) throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), e.Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

// A width x height RGBA PNG whose pixel (x, y) is (x, y, x ^ y, 255).
inline std::vector<uint8_t> MakePng(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Four bytes per pixel, row by row: with width 4, pixel (2, 1) starts at (1 * 4 + 2) *
            // 4 = 24.
            uint8_t* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = 255;
        }
    png_image image;
    // libpng's simplified API needs the opaque pointer to be null before first use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed. Row stride 0 means tightly packed
    // rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png write failed");
    // The second call sets size to the bytes really written.
    out.resize(size);
    return out;
}

inline const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("ferlow-bundles-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder when it is destroyed, while the other object still uses
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Pass a relative path: an absolute one replaces the folder instead of extending it.
    std::filesystem::path operator/(const std::string& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

}  // namespace ferlow_test
