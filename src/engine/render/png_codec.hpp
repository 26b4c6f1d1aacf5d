#pragma once
// PNG files with libpng: encoding straight-alpha RGBA images, and writing and
// reading them as files.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Texture2D;

// 8-bit RGBA, top row first. Throws ArgumentException for sizes below 1 or a
// pixel buffer of the wrong length.
std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba);
// The image's pixels as PNG bytes.
std::vector<uint8_t> EncodeToPNG(const Texture2D& texture);
// Creates or replaces the file. Throws DirectoryNotFoundException when the
// folder does not exist and IOException for any other write failure.
void WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes);
// Reads and decodes a PNG file (FileNotFoundException, FormatException).
std::shared_ptr<Texture2D> LoadPngFile(const std::string& path);

}  // namespace engine
