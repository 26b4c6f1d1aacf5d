/*
 * Parses one XML document into a table of typed entries. Read checks the syntax and the root
 * element, then ReadChildren walks the tree, building dotted keys from nested groups and handing
 * each leaf to ReadValue, which converts its text by element name. The first problem ends the
 * parse with a FormatException that names the file and position, so a caller gets a complete table
 * or none.
 */
#include "framework/localization/xml_localization_parser.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <pugixml.hpp>

#include "engine/exceptions.hpp"

namespace framework {

namespace {

// One reader serves one document: Read moves the table out at the end. It only refers to the text
// and the file name, so both must outlive it.
class DocumentReader {
public:
    DocumentReader(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    LocalizationTable Read() {
        pugi::xml_document doc;
        // Keeps a whitespace-only string (" ") instead of dropping it.
        auto parsed = doc.load_buffer(text_.data(), text_.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        if (!parsed) {
            // The offset is signed in pugixml, so it is clamped at zero before the cast; a
            // negative value would become a huge size_t.
            auto offset = static_cast<size_t>(std::max<ptrdiff_t>(parsed.offset, 0));
            throw engine::FormatException(file_ + ": malformed XML at offset " + std::to_string(offset) + " (" +
                                          Where(offset) + "): " + parsed.description());
        }
        pugi::xml_node root = doc.document_element();
        if (std::strcmp(root.name(), "resources") != 0)
            throw Fault(root, std::string("the root element must be <resources>, not <") + root.name() + ">");
        ReadChildren(root, "", 0);
        return std::move(table_);
    }

private:
    // Groups nest by recursion; the limit keeps a hostile document from
    // exhausting the stack (the XML reader itself does not recurse).
    static constexpr int kMaxGroupDepth = 256;

    // `prefix` is empty or ends in a dot: a string "ok" in group "menu" gets the key "menu.ok".
    // `depth` counts the enclosing groups, so 256 nested groups are accepted and the next one is
    // refused.
    void ReadChildren(const pugi::xml_node& parent, const std::string& prefix, int depth) {
        for (pugi::xml_node node : parent.children()) {
            if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
                // Whitespace can arrive here because the parse flags keep it when it is an
                // element's sole content, as in a group holding just a line break.
                if (!IsBlank(node.value())) throw Fault(node, "text outside an entry");
                continue;
            }
            if (node.type() != pugi::node_element) continue;
            std::string element = node.name();
            // pugixml gives an empty string for a missing attribute, so an absent name and an
            // empty one fail alike.
            std::string name = node.attribute("name").value();
            if (name.empty()) throw Fault(node, "<" + element + "> has no name");
            std::string key = prefix + name;
            if (element == "group") {
                if (depth >= kMaxGroupDepth)
                    throw Fault(node, "groups are nested deeper than " + std::to_string(kMaxGroupDepth) + " levels");
                ReadChildren(node, key + ".", depth + 1);
                continue;
            }
            LocalizationValue value = ReadValue(node, element, key);
            // Keys are compared in full, so a string named "a.b" collides with a string "b" inside
            // group "a".
            if (!table_.Insert(key, std::move(value))) throw Fault(node, "duplicate key \"" + key + "\"");
        }
    }

    // Text and CDATA pieces are joined in order, so a<![CDATA[<b>]]>c reads as "a<b>c". A child
    // element is an error, as its content would otherwise be lost from the text.
    LocalizationValue ReadValue(const pugi::xml_node& node, const std::string& element, const std::string& key) {
        std::string text;
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_element)
                throw Fault(child, "<" + element + " name=\"" + key + "\"> holds an element <" + child.name() +
                                       ">; write markup as &lt;...&gt;");
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
        }
        // Strings return before trimming because their spaces are content; the other kinds ignore
        // surrounding whitespace.
        if (element == "string") return text;
        std::string_view t = Trim(text);
        auto bad = [&] {
            return Fault(node, "\"" + std::string(t) + "\" is not a valid " + element + " for \"" + key + "\"");
        };
        if (element == "int") {
            // std::from_chars takes "-5" but not "+5", and a number beyond 64 bits fails rather
            // than wrapping.
            std::int64_t i = 0;
            if (!ParseWhole(t, i)) throw bad();
            return i;
        }
        if (element == "float") {
            double d = 0;
            // std::from_chars also accepts "inf" and "nan", hence the separate finite check.
            if (!ParseWhole(t, d) || !std::isfinite(d)) throw bad();
            return d;
        }
        if (element == "bool") {
            if (t == "true") return true;
            if (t == "false") return false;
            throw bad();
        }
        if (element == "color") {
            engine::Color c;
            if (!ParseColor(t, c)) throw bad();
            return c;
        }
        if (element == "vector2") {
            // The split is at the first comma, so " 1.5 , 2 " gives 1.5 and 2, while "1,2,3" fails
            // because "2,3" is not one whole number.
            auto comma = t.find(',');
            double x = 0, y = 0;
            if (comma == std::string_view::npos || !ParseWhole(Trim(t.substr(0, comma)), x) ||
                !ParseWhole(Trim(t.substr(comma + 1)), y) || !std::isfinite(x) || !std::isfinite(y))
                throw bad();
            return engine::Vector2(static_cast<float>(x), static_cast<float>(y));
        }
        throw Fault(node, "unknown element <" + element + ">");
    }

    template <class N>
    static bool ParseWhole(std::string_view t, N& out) {
        if (t.empty()) return false;
        auto r = std::from_chars(t.data(), t.data() + t.size(), out);
        // The end pointer must reach the end of the text: "12px" converts to 12 but stops at "p"
        // and is refused.
        return r.ec == std::errc() && r.ptr == t.data() + t.size();
    }

    // "#RRGGBB" (opaque) or "#RRGGBBAA".
    static bool ParseColor(std::string_view t, engine::Color& out) {
        // The length test comes first, so t[0] is never read from an empty view.
        if ((t.size() != 7 && t.size() != 9) || t[0] != '#') return false;
        float channel[4] = {0, 0, 0, 1};
        // Seven characters give three rounds and nine give four, so "#RRGGBB" leaves the alpha at
        // its initial 1. "#80FF00" becomes about 0.502, 1, 0 and 1.
        for (size_t i = 0; i * 2 + 1 < t.size(); ++i) {
            unsigned v = 0;
            auto r = std::from_chars(t.data() + 1 + i * 2, t.data() + 3 + i * 2, v, 16);
            // A pair such as "1G" parses as 1 with no error code, so the end pointer is checked as
            // well.
            if (r.ec != std::errc() || r.ptr != t.data() + 3 + i * 2) return false;
            channel[i] = static_cast<float>(v) / 255.0f;
        }
        out = engine::Color(channel[0], channel[1], channel[2], channel[3]);
        return true;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool IsBlank(std::string_view s) { return std::all_of(s.begin(), s.end(), IsSpace); }
    // The result is a view into the same characters and lives no longer than they do.
    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
        while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
        return s;
    }

    // "line L, column C" of a byte offset into the document.
    std::string Where(size_t offset) const {
        // The clamp keeps the scan inside the text when an offset lies past its end.
        offset = std::min(offset, text_.size());
        size_t line = 1, column = 1;
        for (size_t i = 0; i < offset; ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    // Returns the exception instead of throwing it, so each call site shows its own throw and the
    // compiler sees that the path ends there. pugixml reports a negative offset when a node's
    // position is unknown.
    engine::FormatException Fault(const pugi::xml_node& node, const std::string& what) const {
        auto offset = node.offset_debug();
        std::string where = offset >= 0 ? Where(static_cast<size_t>(offset)) : std::string("unknown position");
        return engine::FormatException(file_ + " (" + where + "): " + what);
    }

    std::string_view text_;
    const std::string& file_;
    LocalizationTable table_;
};

}  // namespace

LocalizationTable ParseLocalizationDocument(std::string_view text, const std::string& file) {
    // The temporary reader lasts until the end of this statement, within the lifetime of both
    // arguments it refers to.
    return DocumentReader(text, file).Read();
}

}  // namespace framework
