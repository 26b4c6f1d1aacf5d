#pragma once
// Whole-file reads and writes for the "rapidjson" module, failing with a
// message instead of an exception (its functions return false and the text).
#include <string>

namespace lua::json {

// Reads the file into `text`; false with `error` ("cannot read 'p': reason").
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);
// Replaces the file's contents; false with `error` ("cannot write 'p': reason").
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace lua::json
