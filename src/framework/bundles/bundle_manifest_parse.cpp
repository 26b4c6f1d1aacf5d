// BundleManifest::Parse: RapidJSON's SAX reader straight into BundleInfos, so
// a manifest of 100,000 bundles is never held twice (once as a document tree,
// once as infos). The text is parsed in place in one padded copy, so strings
// are read where they lie and the reader's SSE2 string scan applies.
//
// Errors keep the order a tree parse would give: text that is not JSON is
// reported as such even when a field error came earlier in the text; after
// the first field error the rest is only checked for well-formedness. Nesting
// is limited, so hostile input cannot exhaust the stack.

// This file's RapidJSON is built with its SSE2 paths, under a namespace of its
// own so that no template instance is shared with the plain build elsewhere.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
// These must come before the first RapidJSON include, because the headers read them while being
// included and their include guards ignore a second pass. The opening and closing macros must name
// the same namespace as RAPIDJSON_NAMESPACE.
#define RAPIDJSON_NAMESPACE ferlow_manifest_json
#define RAPIDJSON_NAMESPACE_BEGIN namespace ferlow_manifest_json {
#define RAPIDJSON_NAMESPACE_END }
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_manifest.hpp"

namespace framework {

namespace {

namespace rapidjson = ::ferlow_manifest_json;

// Deeper than any manifest needs; keeps the recursive reader's stack small.
constexpr int kMaxDepth = 256;

enum class TopField { Version, DefaultVariant, BundleInfos, Other };
enum class InfoField {
    Name,
    Variant,
    Hash,
    Crc,
    FileSize,
    Filename,
    Encoding,
    Published,
    StreamedScene,
    Dependencies,
    Assets,
    Other
};

TopField TopFieldOf(std::string_view key) {
    if (key == "version") return TopField::Version;
    if (key == "defaultVariant") return TopField::DefaultVariant;
    if (key == "bundleInfos") return TopField::BundleInfos;
    return TopField::Other;
}

// Switching on the length first leaves at most three comparisons per key, as for the eight-letter
// names. A new field needs a case under its exact length here, a name in InfoKeyName for error
// messages and a branch in InfoScalar; a key not matched here becomes Other and its value is
// skipped.
InfoField InfoFieldOf(std::string_view key) {
    switch (key.size()) {
        case 3:
            if (key == "crc") return InfoField::Crc;
            break;
        case 4:
            if (key == "name") return InfoField::Name;
            if (key == "hash") return InfoField::Hash;
            break;
        case 6:
            if (key == "assets") return InfoField::Assets;
            break;
        case 7:
            if (key == "variant") return InfoField::Variant;
            break;
        case 8:
            if (key == "fileSize") return InfoField::FileSize;
            if (key == "filename") return InfoField::Filename;
            if (key == "encoding") return InfoField::Encoding;
            break;
        case 9:
            if (key == "published") return InfoField::Published;
            break;
        case 12:
            if (key == "dependencies") return InfoField::Dependencies;
            break;
        case 13:
            if (key == "streamedScene") return InfoField::StreamedScene;
            break;
        default: break;
    }
    return InfoField::Other;
}

const char* InfoKeyName(InfoField field) {
    switch (field) {
        case InfoField::Name: return "name";
        case InfoField::Variant: return "variant";
        case InfoField::Hash: return "hash";
        case InfoField::Crc: return "crc";
        case InfoField::FileSize: return "fileSize";
        case InfoField::Filename: return "filename";
        case InfoField::Encoding: return "encoding";
        case InfoField::Published: return "published";
        case InfoField::StreamedScene: return "streamedScene";
        case InfoField::Dependencies: return "dependencies";
        case InfoField::Assets: return "assets";
        case InfoField::Other: break;
    }
    return "";
}

const char* TopKeyName(TopField field) {
    switch (field) {
        case TopField::Version: return "version";
        case TopField::DefaultVariant: return "defaultVariant";
        case TopField::BundleInfos: return "bundleInfos";
        case TopField::Other: break;
    }
    return "";
}

// The parsed infos live in chunks of one shared block; each info handed out
// shares ownership of the whole block. That spares an allocation and an atomic
// count per info, at the price of keeping the block while any info is held.
class InfoArena {
public:
    // Hands out the next default-built info, opening a chunk when there is none or the last is
    // full: the 1025th call starts the second one. Infos never move, since growing chunks_ moves
    // only the owning pointers, so the addresses kept by ManifestHandler stay valid.
    BundleInfo& Next() {
        if (used_ == kChunk || chunks_.empty()) {
            chunks_.push_back(std::make_unique<BundleInfo[]>(kChunk));
            used_ = 0;
        }
        return chunks_.back()[used_++];
    }

private:
    static constexpr size_t kChunk = 1024;
    std::vector<std::unique_ptr<BundleInfo[]>> chunks_;
    size_t used_ = 0;
};

// A state machine driven by the reader's events: Key picks the field, Scalar or Start takes its
// value, and End closes an object, a list or a skipped value. Events return true even after a
// field error, so the reader runs on and still finds a syntax error further down. The results
// count only when the parse succeeded and error is empty. One handler serves one parse, as nothing
// resets its state.
class ManifestHandler {
public:
    // --- results ---
    int version = 0;
    std::string defaultVariant;
    std::shared_ptr<InfoArena> arena = std::make_shared<InfoArena>();
    std::vector<const BundleInfo*> infos;
    // The first field error: where (may be empty) and what is wrong.
    std::optional<std::pair<std::string, std::string>> error;

    // --- the SAX events ---
    bool Null() { return Scalar(Kind::Null); }
    bool Bool(bool b) {
        bool_ = b;
        return Scalar(Kind::Bool);
    }
    // The reader chooses the event by sign and size, so the integer events meet in Integer as
    // int64_t and each field checks its own range later.
    bool Int(int i) { return Integer(i); }
    bool Uint(unsigned u) { return Integer(u); }
    bool Int64(int64_t i) { return Integer(i); }
    bool Uint64(uint64_t u) {
        // Values above 9223372036854775807 do not fit int64_t; as Kind::Other they get the same
        // range error as a wrong type.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Scalar(Kind::Other);
        return Integer(static_cast<int64_t>(u));
    }
    // A number written as 3.0 arrives here, so an integer field refuses it even though its value
    // is whole.
    bool Double(double) { return Scalar(Kind::Other); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return Scalar(Kind::Other); }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        // The view points into the text being parsed: single fields copy from it at once, while
        // list items stay views until their list ends.
        string_ = std::string_view(s, length);
        return Scalar(Kind::String);
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        const std::string_view key(s, length);
        // In Skip and Failed a key changes nothing, so a "name" inside an unknown object is not
        // taken for the bundle's name.
        if (state_ == State::TopKey) {
            top_ = TopFieldOf(key);
            state_ = State::TopValue;
        } else if (state_ == State::InfoKey) {
            field_ = InfoFieldOf(key);
            state_ = State::InfoValue;
        }
        return true;
    }
    bool StartObject() { return Enter() && Start(true); }
    bool StartArray() { return Enter() && Start(false); }
    bool EndObject(rapidjson::SizeType) {
        --depth_;
        return End();
    }
    bool EndArray(rapidjson::SizeType) {
        --depth_;
        return End();
    }

private:
    // TopKey and InfoKey wait for a key or the end of their object, TopValue and InfoValue for the
    // value of the key just read, Infos for an info object or the array's end, and InfoList for
    // strings. Failed is final: no event leaves it.
    enum class State { Begin, TopKey, TopValue, Infos, InfoKey, InfoValue, InfoList, Skip, Done, Failed };
    enum class Kind { Null, Bool, Integer, String, Other };

    // False stops the reader: the nesting limit is the one error that does.
    bool Enter() {
        // The 256th level passes and the 257th stops the reader; skipped values and those after an
        // error count too.
        if (++depth_ <= kMaxDepth) return true;
        // Fail keeps the first error, so an earlier field error is cleared to let the nesting
        // problem be the one reported.
        error.reset();
        Fail({}, fmt::format("values are nested deeper than {} levels", kMaxDepth));
        return false;
    }

    bool Integer(int64_t value) {
        integer_ = value;
        return Scalar(Kind::Integer);
    }

    void Fail(std::string where, std::string problem) {
        if (!error) error.emplace(std::move(where), std::move(problem));
        state_ = State::Failed;
    }
    std::string InfoWhere(const char* key = nullptr) const {
        // infos.size() counts the finished infos, so it is the index of the one being read: with
        // two done, the third is named "bundleInfos"[2].
        std::string where = fmt::format("\"bundleInfos\"[{}]", infos.size());
        return key ? fmt::format("{}.\"{}\"", where, key) : where;
    }
    std::string TopWhere() const { return fmt::format("\"{}\"", TopKeyName(top_)); }
    static std::string RangeProblem(int64_t min, int64_t max) {
        return fmt::format("must be an integer from {} to {}", min, max);
    }

    bool Scalar(Kind kind) {
        switch (state_) {
            case State::Begin: Fail({}, "the top level must be a JSON object"); break;
            case State::TopValue: TopScalar(kind); break;
            case State::Infos: Fail(InfoWhere(), "must be an object"); break;
            case State::InfoValue: InfoScalar(kind); break;
            case State::InfoList:
                // Here null is an error, unlike a null field value, which reads as absent.
                if (kind != Kind::String) {
                    Fail(InfoWhere(InfoKeyName(field_)), "must be an array of strings");
                    break;
                }
                pending_.push_back(string_);
                break;
            default: break;  // skipped values, or after an error
        }
        return true;
    }

    void TopScalar(Kind kind) {
        // Set before the checks so that a Fail below can replace it with Failed; in the other
        // order the error state would be lost.
        state_ = State::TopKey;
        switch (top_) {
            case TopField::Version: {
                constexpr int64_t min = std::numeric_limits<int>::min(), max = std::numeric_limits<int>::max();
                // A null version is refused too, and so is 3000000000, which fits int64_t but not
                // a 32-bit int.
                if (kind != Kind::Integer || integer_ < min || integer_ > max) return Fail(TopWhere(), RangeProblem(min, max));
                version = static_cast<int>(integer_);
                has_version_ = true;
                return;
            }
            case TopField::DefaultVariant:
                if (kind == Kind::Null) return;
                if (kind != Kind::String) return Fail(TopWhere(), "must be a string");
                defaultVariant.assign(string_);
                return;
            case TopField::BundleInfos: return Fail(TopWhere(), "must be an array");
            case TopField::Other: return;
        }
    }

    void InfoScalar(Kind kind) {
        state_ = State::InfoKey;
        // Returning before has_name_ and has_filename_ are set makes "name": null count as
        // missing, while "crc": null leaves the default 0.
        if (kind == Kind::Null) return;  // null reads as absent
        BundleInfo& info = *info_;
        auto text = [&](std::string& out) {
            if (kind != Kind::String) return Fail(InfoWhere(InfoKeyName(field_)), "must be a string");
            out.assign(string_);
        };
        // Gives the value when it lies between 0 and max, else records the error and gives none.
        // For crc, 4294967295 passes and 4294967296 does not.
        auto integer = [&](int64_t max) -> std::optional<int64_t> {
            if (kind != Kind::Integer || integer_ < 0 || integer_ > max) {
                Fail(InfoWhere(InfoKeyName(field_)), RangeProblem(0, max));
                return std::nullopt;
            }
            return integer_;
        };
        auto flag = [&](bool& out) {
            if (kind != Kind::Bool) return Fail(InfoWhere(InfoKeyName(field_)), "must be true or false");
            out = bool_;
        };
        switch (field_) {
            case InfoField::Name:
                text(info.Name);
                has_name_ = true;
                break;
            case InfoField::Variant: text(info.Variant); break;
            case InfoField::Hash: text(info.Hash); break;
            case InfoField::Filename:
                text(info.Filename);
                has_filename_ = true;
                break;
            case InfoField::Encoding: text(info.Encoding); break;
            case InfoField::Crc:
                if (auto v = integer(std::numeric_limits<uint32_t>::max())) info.Crc = static_cast<uint32_t>(*v);
                break;
            case InfoField::FileSize:
                if (auto v = integer(std::numeric_limits<int64_t>::max())) info.FileSize = *v;
                break;
            case InfoField::Published: flag(info.Published); break;
            case InfoField::StreamedScene: flag(info.IsStreamedScene); break;
            case InfoField::Dependencies:
            case InfoField::Assets: Fail(InfoWhere(InfoKeyName(field_)), "must be an array of strings"); break;
            case InfoField::Other: break;
        }
    }

    bool Start(bool object) {
        switch (state_) {
            case State::Begin:
                if (!object) {
                    Fail({}, "the top level must be a JSON object");
                    break;
                }
                state_ = State::TopKey;
                break;
            case State::TopValue:
                if (top_ == TopField::BundleInfos && !object) {
                    state_ = State::Infos;
                    has_infos_ = true;
                } else if (top_ == TopField::Other) {
                    BeginSkip(State::TopKey);
                } else {
                    // A container where a scalar is due, or an object for bundleInfos, gets its
                    // error from TopScalar, as Kind::Other matches no field's type.
                    TopScalar(Kind::Other);
                }
                break;
            case State::Infos:
                if (!object) {
                    Fail(InfoWhere(), "must be an object");
                    break;
                }
                info_ = &arena->Next();
                // These flags belong to one info; without the reset, an info lacking a name would
                // pass on the strength of the one before it.
                has_name_ = has_filename_ = false;
                state_ = State::InfoKey;
                break;
            case State::InfoValue:
                if (!object && (field_ == InfoField::Dependencies || field_ == InfoField::Assets)) {
                    list_ = field_ == InfoField::Dependencies ? &info_->Dependencies : &info_->Assets;
                    pending_.clear();
                    state_ = State::InfoList;
                } else if (field_ == InfoField::Other) {
                    BeginSkip(State::InfoKey);
                } else {
                    InfoScalar(Kind::Other);
                }
                break;
            case State::InfoList: Fail(InfoWhere(InfoKeyName(field_)), "must be an array of strings"); break;
            case State::Skip: ++skip_depth_; break;
            default: break;
        }
        return true;
    }

    bool End() {
        switch (state_) {
            case State::TopKey:
                // Tested at the closing brace because keys may come in any order; when both are
                // absent, the version is the one reported.
                if (!has_version_) Fail("\"version\"", "is missing");
                else if (!has_infos_) Fail("\"bundleInfos\"", "is missing");
                else state_ = State::Done;
                break;
            case State::Infos:
                state_ = State::TopKey;
                break;
            case State::InfoKey:
                if (!has_name_) Fail(InfoWhere("name"), "is missing");
                else if (!has_filename_) Fail(InfoWhere("filename"), "is missing");
                else {
                    infos.push_back(info_);
                    state_ = State::Infos;
                }
                break;
            case State::InfoList:
                // Sized once: the strings are still in the parsed text.
                list_->reserve(list_->size() + pending_.size());
                // Copies the text out of the parse buffer and appends it, so a key given twice in
                // one info joins both lists.
                for (std::string_view item : pending_) list_->emplace_back(item);
                state_ = State::InfoKey;
                break;
            case State::Skip:
                if (--skip_depth_ == 0) state_ = resume_;
                break;
            default: break;
        }
        return true;
    }

    // The container that starts the skip counts as 1. For "extra": {"a": [1]} the count goes 1, 2,
    // 1, 0, and at 0 reading resumes in the state given here.
    void BeginSkip(State resume) {
        state_ = State::Skip;
        resume_ = resume;
        skip_depth_ = 1;
    }

    State state_ = State::Begin;
    State resume_ = State::Begin;
    int skip_depth_ = 0;
    TopField top_ = TopField::Other;
    InfoField field_ = InfoField::Other;
    bool has_version_ = false, has_infos_ = false, has_name_ = false, has_filename_ = false;
    BundleInfo* info_ = nullptr;
    std::vector<std::string>* list_ = nullptr;
    std::vector<std::string_view> pending_;  // the list being read, in the parsed text
    int depth_ = 0;
    // The scalar of the current event.
    bool bool_ = false;
    int64_t integer_ = 0;
    std::string_view string_;
};

}  // namespace

BundleManifest BundleManifest::Parse(std::string_view json, std::string_view source) {
    // Throws in every case, with a text such as: Invalid bundle manifest 'x':
    // "bundleInfos"[2]."name" is missing. With no place given, the problem follows the colon
    // directly.
    auto fail = [&](const std::string& where, const std::string& problem) {
        const std::string subject =
            source.empty() ? "Invalid bundle manifest" : fmt::format("Invalid bundle manifest '{}'", source);
        throw engine::FormatException(where.empty() ? fmt::format("{}: {}.", subject, problem)
                                                    : fmt::format("{}: {} {}.", subject, where, problem));
    };
    // In-situ parsing rewrites the text, so it works on a copy; the padding
    // keeps the SSE2 scans' aligned 16-byte loads inside the allocation.
    size_t bom = json.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // The copy leaves out a UTF-8 byte order mark, so the reader's offsets start after it and the
    // message adds bom back: 10 in the copy is reported as 13.
    const size_t size = json.size() - bom;
    constexpr size_t kPadding = 32;
    std::unique_ptr<char[]> text(new char[size + kPadding]);
    std::memcpy(text.get(), json.data() + bom, size);
    // The first zero byte past the text is the terminator at which the in-place stream stops.
    std::memset(text.get() + size, 0, kPadding);

    ManifestHandler handler;
    rapidjson::InsituStringStream stream(text.get());
    rapidjson::Reader reader;
    rapidjson::ParseResult ok = reader.Parse<rapidjson::kParseInsituFlag>(stream, handler);
    // A NUL inside the text ends the in-place stream early: that is no JSON either.
    if (ok && stream.Tell() < size) ok.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
    // Termination means an event returned false, which only Enter causes, so handler.error already
    // holds the nesting problem and is reported below. Other codes are syntax errors and outrank a
    // field error.
    if (!ok && ok.Code() != rapidjson::kParseErrorTermination)
        fail({}, fmt::format("not valid JSON: {} (at offset {})", rapidjson::GetParseError_En(ok.Code()),
                             ok.Offset() + bom));
    if (handler.error) fail(handler.error->first, handler.error->second);
    std::vector<BundleInfoPtr> infos;
    infos.reserve(handler.infos.size());
    // The aliasing constructor points at the info but counts on the arena, which is why the infos
    // outlive the handler when this function returns.
    for (const BundleInfo* info : handler.infos) infos.emplace_back(handler.arena, info);
    return BundleManifest(handler.version, std::move(handler.defaultVariant), std::move(infos));
}

}  // namespace framework
