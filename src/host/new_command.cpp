// `ferlow new NAME [DIR]`: a complete small game to start from, packed and
// ready: `ferlow run DIR` starts it and `ferlow test DIR` passes at once.
// The bundle key and IV are made at random for each game.
#include <openssl/rand.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include <fmt/format.h>

#include "framework/content_build/content_builder.hpp"
#include "host/commands.hpp"
#include "host/new_game_files.hpp"

namespace fs = std::filesystem;

namespace host {

namespace {

// Filled by the command line parser; an empty dir means that the folder is named after the game.
struct NewOptions {
    std::string name;
    std::string dir;
};

// The name lands in JSON, XML and Lua text as it is, so it keeps to
// characters none of them treats specially.
bool ValidName(const std::string& name) {
    // The casts matter: the character functions are undefined for negative values, which a plain
    // char can hold for bytes above 127.
    if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != ' ' && c != '-' && c != '_') return false;
    return true;
}

// Keeps letters and digits only, in lower case: "My Game-2" becomes "mygame2". A name that passed
// ValidName yields at least its first letter.
std::string Identifier(const std::string& name) {
    std::string id;
    for (unsigned char c : name)
        if (std::isalnum(c)) id += static_cast<char>(std::tolower(c));
    return id;
}

// 16 letters and digits from OpenSSL's generator, drawn without bias.
std::string RandomKey() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof also counts the closing zero byte, hence the minus one.
    constexpr unsigned kCount = sizeof(kAlphabet) - 1;  // 62
    std::string key;
    // A batch can lose bytes to the limit below, so batches are drawn until 16 characters are
    // there.
    while (key.size() < 16) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof(bytes)) != 1) throw std::runtime_error("the random generator failed");
        // Byte 61 gives '9' and byte 62 starts again at 'A'. Bytes 248 to 255 are dropped, as they
        // would make 'A' to 'H' likelier than the rest.
        for (unsigned char b : bytes)
            if (b < 248 && key.size() < 16) key += kAlphabet[b % kCount];  // 248 = 4 × 62
    }
    return key;
}

// Replaces every mark in the template text. The search goes on behind the inserted value, so a
// value is never searched for its own mark and the loop ends.
std::string Fill(std::string text, const std::string& name, const std::string& id) {
    for (auto [mark, value] : {std::pair<const char*, const std::string&>{"{{NAME}}", name}, {"{{ID}}", id}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, std::strlen(mark), value);
    return text;
}

void WriteFile(const fs::path& path, const std::string& text, bool secret = false) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush pushes buffered text out here, so that a full disk raises an error instead of
    // being lost when the stream closes.
    if (!out || !(out << text) || !out.flush()) throw std::runtime_error(path.string() + ": cannot be written");
    if (secret) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// Returns 2 for a name it refuses, 1 for an occupied folder or a failed step, and 0 on success.
// Files written before a failure stay in the folder.
int MakeGame(const NewOptions& o) {
    if (!ValidName(o.name)) {
        std::cerr << "ferlow new: the name \"" << o.name
                  << "\" must start with a letter and hold only letters, digits, spaces, '-' and '_' (64 at most)\n";
        return 2;
    }
    const fs::path dir = o.dir.empty() ? fs::path(o.name) : fs::path(o.dir);
    // The error_code overloads do not throw, which matters because this check stands outside the
    // try block. A folder that cannot be listed counts as not empty.
    std::error_code ec;
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
        std::cerr << "ferlow new: " << dir.string() << " already exists and is not an empty folder; "
                  << "name a new folder as DIR\n";
        return 1;
    }
    try {
        const std::string id = Identifier(o.name);
        // The template files go first, since the build below reads content/content.json from among
        // them.
        for (const EmbeddedFile& f : NewGameFiles()) WriteFile(dir / f.path, Fill(f.text, o.name, id.empty() ? "game" : id));
        const std::string key = RandomKey(), iv = RandomKey();
        // Doubled braces are literal ones in fmt. The key and IV need no JSON escaping because
        // RandomKey uses only letters and digits. The same pair goes to the build below, so a
        // later pack with this file uses the same cipher settings.
        WriteFile(dir / "keys.json", fmt::format("{{\"key\": \"{}\", \"iv\": \"{}\"}}\n", key, iv), true);
        framework::BuildContent(dir / "content/content.json", dir / "StreamingAssets/bundles", key, iv);
    } catch (const std::exception& e) {
        std::cerr << "ferlow new: " << e.what() << "\n";
        return 1;
    }
    const std::string d = dir.string();
    std::cout << fmt::format(
        "Made the game \"{0}\" in {1}.\n"
        "  ferlow run {1} --window           start it (headless without --window: add --frames N)\n"
        "  ferlow test {1}                   run its tests\n"
        "  ferlow pack {1}/content/content.json -o {1}/StreamingAssets/bundles --keys {1}/keys.json\n"
        "                                    pack it again after changing content/\n"
        "{1}/keys.json holds the bundle key made for this game: keep it, and keep it private.\n",
        o.name, d);
    return 0;
}

}  // namespace

// The options live in a shared_ptr because the parser writes to them after this function has
// returned; the callback's copy keeps them alive until then.
void AddNewCommand(CLI::App& root, int& exitCode) {
    auto o = std::make_shared<NewOptions>();
    auto* cmd = root.add_subcommand("new", "Make a complete small game to start from");
    cmd->add_option("NAME", o->name, "The game's name (letters, digits, spaces, '-', '_')")->required();
    cmd->add_option("DIR", o->dir, "The folder to make (default: NAME); must be new or empty");
    cmd->callback([o, &exitCode] { exitCode = MakeGame(*o); });
}

}  // namespace host
