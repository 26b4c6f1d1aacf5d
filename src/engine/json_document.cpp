/*
 * Parses JSON text into a RapidJSON document while holding nesting to a limit. ParseJson lets the
 * document drive the reader through Populate, and the reader's events pass through
 * DepthLimitedBuilder, which forwards them to the same document. When parsing stops early, the
 * builder's flag tells excess depth from a syntax error.
 */
#include "engine/json_document.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace engine {

namespace {

// Passes the reader's events on to the document, counting open objects and
// lists; the first one past the limit stops the reader.
class DepthLimitedBuilder {
public:
    DepthLimitedBuilder(rapidjson::Document& doc, int maxDepth) : doc_(doc), max_depth_(maxDepth) {}
    bool TooDeep() const { return too_deep_; }

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return Open() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType members) { --depth_; return doc_.EndObject(members); }
    bool StartArray() { return Open() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { --depth_; return doc_.EndArray(elements); }

private:
    // Counts the level before testing it, so exactly max_depth_ levels pass: with a limit of 2,
    // the third bracket of "[[[" is refused. Returning false makes the reader stop with a
    // termination error, and too_deep_ records why.
    bool Open() {
        if (++depth_ <= max_depth_) return true;
        too_deep_ = true;
        return false;
    }
    rapidjson::Document& doc_;
    int max_depth_;
    int depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace

std::optional<JsonParseFailure> ParseJson(rapidjson::Document& doc, std::string_view text, int maxDepth) {
    std::optional<JsonParseFailure> failure;
    auto generate = [&](rapidjson::Document& target) {
        DepthLimitedBuilder builder(target, maxDepth);
        // The stream takes an explicit length, so the text needs no terminating zero.
        rapidjson::MemoryStream ms(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(ms);
        rapidjson::Reader reader;
        // The iterative flag keeps the reader's state on its own heap stack instead of recursing
        // once per level.
        rapidjson::ParseResult ok = reader.Parse<rapidjson::kParseIterativeFlag>(in, builder);
        if (ok) return true;
        if (builder.TooDeep()) {
            failure = JsonParseFailure{"nested deeper than " + std::to_string(maxDepth) + " levels", ok.Offset(), true, {}};
        } else {
            std::string reason = rapidjson::GetParseError_En(ok.Code());
            failure = JsonParseFailure{"not JSON: " + reason, ok.Offset(), false, reason};
        }
        return false;
    };
    doc.Populate(generate);
    // Populate replaces the document's value only when the generator returns true, so a reused
    // document would otherwise still hold its earlier content after a failure.
    if (failure) doc.SetNull();
    return failure;
}

}  // namespace engine
