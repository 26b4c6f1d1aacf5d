/*
 * Checks the helper that collects vertices and triangles for a UI mesh, along with the conversion
 * of a colour channel to a byte. The mesh tests start from TwoQuads, whose x values identify each
 * vertex, and look at the result as a flat triangle stream or through the vertex and index lists.
 */
#include "engine/ui/vertex_helper.hpp"

#include <gtest/gtest.h>

#include "engine/exceptions.hpp"

namespace {

using engine::UIVertex;
using engine::VertexHelper;

VertexHelper TwoQuads() {
    VertexHelper vh;
    for (int q = 0; q < 2; ++q) {
        UIVertex quad[4];
        // The x values are 0 to 3 for the first quad and 10 to 13 for the second, so a position
        // tells which vertex it came from.
        for (int i = 0; i < 4; ++i) quad[i].position = {static_cast<float>(q * 10 + i), 0, 0};
        vh.AddUIVertexQuad(quad);
    }
    return vh;
}

TEST(VertexHelper, TriangleStreamGivesSixVerticesPerQuadInOrder0122_30) {
    VertexHelper vh = TwoQuads();
    EXPECT_EQ(vh.currentVertCount(), 8);
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 12u);
    const float expected[] = {0, 1, 2, 2, 3, 0, 10, 11, 12, 12, 13, 10};
    for (size_t i = 0; i < stream.size(); ++i) EXPECT_EQ(stream[i].position.x, expected[i]) << i;
}

TEST(VertexHelper, SetVertexChangesEveryTriangleThatSharesIt) {
    VertexHelper vh = TwoQuads();
    UIVertex v;
    // Reads the whole vertex first, so writing it back changes only what is set here.
    vh.PopulateUIVertex(v, 2);
    v.position.y = 5;
    v.uv3 = {7, 8};  // further attributes travel unchanged
    vh.SetUIVertex(v, 2);
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    // The first quad's stream is 0, 1, 2, 2, 3, 0, so vertex 2 appears at places 2 and 3.
    EXPECT_EQ(stream[2].position.y, 5);
    EXPECT_EQ(stream[3].position.y, 5);
    EXPECT_EQ(stream[3].uv3, (engine::Vector2{7, 8}));
}

TEST(VertexHelper, OutOfRangeIndicesThrow) {
    VertexHelper vh = TwoQuads();
    UIVertex v;
    // Eight vertices make 7 the last valid index.
    EXPECT_THROW(vh.PopulateUIVertex(v, 8), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(vh.SetUIVertex(v, -1), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(vh.AddTriangle(0, 1, 99), engine::ArgumentOutOfRangeException);
}

TEST(VertexHelper, StreamReadBackAsQuadsRestoresTheMesh) {
    VertexHelper vh = TwoQuads();
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    VertexHelper back;
    // Each run of six stream entries folds back into four vertices, 12 into 8 here.
    back.AddUIVertexStreamAsQuads(stream);
    EXPECT_EQ(back.Vertices(), vh.Vertices());
    EXPECT_EQ(back.Indices(), vh.Indices());
}

TEST(ToVertexColor, ClampsAndRoundsHalvesToEven) {
    struct Case {
        float in;
        uint8_t out;
    } cases[] = {{-1.f, 0}, {0.f, 0}, {0.5f / 255.f, 0}, {1.5f / 255.f, 2}, {2.5f / 255.f, 2}, {1.f, 255}, {3.f, 255}};
    for (auto c : cases) EXPECT_EQ(engine::ToVertexColor({c.in, 0, 0, 1}).r, c.out) << c.in;
}

}  // namespace
