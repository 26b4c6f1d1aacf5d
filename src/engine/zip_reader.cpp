/*
 * Reads zip archives through libzip, opening the archive anew for each ReadEntry or ListEntries
 * call and keeping no state between calls. Open turns a libzip failure into an IOException and
 * otherwise returns an owning pointer, so the archive is released on every way out, exceptions
 * included.
 */
#include "engine/zip_reader.hpp"

#include <fstream>
#include <memory>

#include <zip.h>

#include "engine/exceptions.hpp"

namespace engine {

namespace {
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr Open(const std::string& path) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        // The text belongs to ze, so it is copied into msg before zip_error_fini releases it.
        std::string msg = std::string("cannot open zip archive '") + path + "': " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw IOException(msg);
    }
    return ZipPtr(z);
}
}  // namespace

std::optional<std::string> ZipReader::ReadEntry(const std::string& zipPath, const std::string& entry,
                                                uint64_t maxBytes) {
    auto z = Open(zipPath);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z.get(), entry.c_str(), 0, &st) != 0) return std::nullopt;
    if (!(st.valid & ZIP_STAT_SIZE))
        throw IOException("cannot read '" + entry + "' in '" + zipPath + "': its size is not recorded");
    // The recorded size bounds what is inflated (zip_fread stops there), so
    // checking it first keeps an entry that inflates to gigabytes out of memory.
    if (st.size > maxBytes)
        throw IOException("'" + zipPath + "!/" + entry + "' is " + std::to_string(st.size) +
                          " bytes uncompressed, more than the limit of " + std::to_string(maxBytes) + " bytes");
    // Opening by the index from zip_stat, not by name again, ties the read to the entry whose size
    // was just checked.
    zip_file_t* f = zip_fopen_index(z.get(), st.index, 0);
    if (!f) throw IOException("cannot read '" + entry + "' in '" + zipPath + "': " + zip_strerror(z.get()));
    std::string out(static_cast<size_t>(st.size), '\0');
    // An empty entry skips the read; n = 0 then matches the recorded size below.
    zip_int64_t n = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
    // Closed before the result is judged, so the throw below does not leak the handle.
    zip_fclose(f);
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size)
        throw IOException("cannot read '" + entry + "' in '" + zipPath + "': truncated or corrupt entry");
    return out;
}

std::vector<std::string> ZipReader::ListEntries(const std::string& zipPath) {
    auto z = Open(zipPath);
    std::vector<std::string> names;
    zip_int64_t n = zip_get_num_entries(z.get(), 0);
    // Entries for which libzip returns no name are left out, so the list can be shorter than n.
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
    return names;
}

bool ZipReader::LooksLikeZip(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // A missing file or one under four bytes fails the read and gives false.
    return in.read(magic, 4) && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
}

}  // namespace engine
