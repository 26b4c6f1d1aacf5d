#pragma once
// RapidJSON documents read from outside text (settings, scenes, templates,
// keys files, content descriptions). The reader runs without recursion and
// refuses nesting past a limit, so hostile text can neither exhaust the stack
// nor build a tree the recursive code that walks it cannot handle.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace engine {

// Deeper than any settings file or description needs.
constexpr int kJsonMaxDepth = 256;

struct JsonParseFailure {
    std::string problem;  // "not JSON: <reason>" or "nested deeper than N levels"
    size_t offset = 0;    // byte offset in the text where reading stopped
    bool tooDeep = false;
    std::string reason;   // the reader's own words when the text is not JSON
};

// Fills `doc` from `text`; on failure returns what went wrong and where, and
// leaves `doc` null.
std::optional<JsonParseFailure> ParseJson(rapidjson::Document& doc, std::string_view text,
                                          int maxDepth = kJsonMaxDepth);

}  // namespace engine
