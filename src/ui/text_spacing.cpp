/*
 * Moves each character's quad sideways in a label's finished mesh. The text is cut into lines at
 * line feeds, each line is mapped to its run of stream vertices, and every vertex in the run
 * shifts by Spacing times a factor taken from the character's place in the line and the alignment.
 * The shifted stream vertices are then written back to the builder's four per quad.
 */
#include "ui/text_spacing.hpp"

#include <string_view>
#include <vector>

#include "engine/debug.hpp"
#include "engine/game_object.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/utf8.hpp"

namespace Script {

namespace {

using Align = TextSpacing::HorizontalAligmentType;

Align Classify(engine::TextAnchor anchor) {
    switch (anchor) {
        case engine::TextAnchor::UpperLeft:
        case engine::TextAnchor::MiddleLeft:
        case engine::TextAnchor::LowerLeft: return Align::Left;
        case engine::TextAnchor::UpperCenter:
        case engine::TextAnchor::MiddleCenter:
        case engine::TextAnchor::LowerCenter: return Align::Center;
        default: return Align::Right;
    }
}

// Characters per line feed-separated line, as the label lays them out (one
// per code point; malformed bytes decode to one replacement character each).
std::vector<int> LineLengths(std::string_view text) {
    // Empty text still counts as one line: "" gives {0} and "ab\n" gives {2, 0}.
    std::vector<int> lengths{0};
    for (char32_t c : engine::DecodeUtf8(text)) {
        if (c == U'\n')
            lengths.push_back(0);
        else
            ++lengths.back();
    }
    return lengths;
}

}  // namespace

void TextSpacing::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive() || vh.currentVertCount() == 0) return;
    auto* text = GetComponent<engine::Text>();
    if (!text) {
        engine::Debug::LogError("Missing Text component");
        return;
    }
    const Align align = Classify(text->alignment());

    std::vector<engine::UIVertex> stream;
    vh.GetUIVertexStream(stream);
    const int count = static_cast<int>(stream.size());

    const std::vector<int> lengths = LineLengths(text->text());
    std::vector<Line> lines;
    lines.reserve(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
        const bool last = i + 1 == lengths.size();
        // For "ab\ncd" the first line spans 0 to 17, its break included, and the second 18 to 29.
        // An empty last line ends one before its start, so the loop below skips it.
        const int start = i == 0 ? 0 : lines.back().EndVertexIndex() + 1;
        // A line that is not the last spans one more quad: its line break.
        lines.emplace_back(start, last ? lengths[i] : lengths[i] + 1);
    }

    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const int start = line.StartVertexIndex();
        const int end = line.EndVertexIndex();
        // The last line has no break quad, so 6 makes up for it: both lines of "ab\ncd" get 17,
        // and 17 / 6 counts two characters.
        const int span = end - start + (li + 1 == lines.size() ? 6 : 0);
        for (int j = start; j <= end; ++j) {
            if (j < 0 || j >= count) continue;
            const int k = (j - start) / 6;
            float m = 0;
            switch (align) {
                case Align::Left: m = static_cast<float>(k); break;
                case Align::Center:
                    // Two characters move by -0.5 and 0.5, three by -1, 0 and 1.
                    m = static_cast<float>(k - span / 12) + ((span / 6) % 2 == 0 ? 0.5f : 0.0f);
                    break;
                // Division truncates toward zero: with span 17 the first of two characters gets
                // -17 / 6 + 1 = -1 and the last 0, so the right edge stays put.
                case Align::Right: m = static_cast<float>((j - span - start) / 6 + 1); break;
            }
            engine::UIVertex v = stream[static_cast<size_t>(j)];
            v.position.x += Spacing * m;
            stream[static_cast<size_t>(j)] = v;
            // Stream positions 3 and 5 repeat builder vertices 2 and 0.
            const int quad = j / 6, slot = j % 6;
            if (slot <= 2)
                vh.SetUIVertex(v, 4 * quad + slot);
            else if (slot == 4)
                vh.SetUIVertex(v, 4 * quad + 3);
        }
    }
}

}  // namespace Script
