#pragma once
// The files of the game `ferlow new` makes (src/host/new_game/, built in).
#include <string>
#include <vector>

namespace host {

struct EmbeddedFile {
    const char* path;  // relative to the new game's folder
    const char* text;  // with {{NAME}} and {{ID}} still to fill in
};

const std::vector<EmbeddedFile>& NewGameFiles();

}  // namespace host
