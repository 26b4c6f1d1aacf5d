/*
 * Turns raw RGBA pixels into PNG bytes through libpng's simplified in-memory interface, and moves
 * such bytes to and from disk. Encoding and file writing are separate steps: a caller encodes
 * first and passes the resulting bytes to the writer. Reading only gathers the bytes and leaves
 * the decoding to Texture2D.
 */
#include "engine/render/png_codec.hpp"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"

namespace engine {

std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba) {
    if (width < 1 || height < 1) throw ArgumentException("Cannot encode an image of size " + std::to_string(width) + "x" + std::to_string(height) + " to PNG.");
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        throw ArgumentException("The pixel buffer does not match the image size.");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed, which the second call then fills.
    // Row stride 0 means tightly packed rows, hence the exact length check above: a 2x3 image
    // needs 24 bytes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw IOException(std::string("PNG encoding failed: ") + image.message);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw IOException(std::string("PNG encoding failed: ") + image.message);
    // The second call stores the number of bytes written in size, so the vector is trimmed to it.
    out.resize(size);
    return out;
}

std::vector<uint8_t> EncodeToPNG(const Texture2D& texture) {
    return EncodePng(texture.width(), texture.height(), texture.Pixels());
}

void WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) {
    namespace fs = std::filesystem;
    fs::path p(path);
    std::error_code ec;
    fs::path folder = p.parent_path();
    // A bare file name has an empty parent and means the current directory, so it skips this
    // check.
    if (!folder.empty() && !fs::is_directory(folder, ec))
        throw DirectoryNotFoundException("Could not find a part of the path \"" + path + "\".");
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw IOException("Cannot write \"" + path + "\": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a full disk may show up only here; the stream has to be
    // tested after it.
    out.close();
    if (!out) throw IOException("Cannot write \"" + path + "\": " + std::strerror(errno));
}

std::shared_ptr<Texture2D> LoadPngFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileNotFoundException("Could not find file \"" + path + "\".");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Texture2D::DecodePng(path, bytes);
}

}  // namespace engine
