// Sprite atlases packed by the content build: the texture and the sprite
// table in the bundle, read back through an asset bundle.
#include <gtest/gtest.h>

#include "engine/assets/texture_2d.hpp"
#include "engine/bundles/asset_bundle.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/exceptions.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/content_build/content_builder.hpp"

using namespace ferlow_test;
namespace fs = std::filesystem;

namespace {

// A w x h PNG of one colour whose first byte is `tag`, so each sprite's
// pixels can be told apart in the atlas.
std::vector<uint8_t> SolidPng(int w, int h, uint8_t tag) {
    // Four bytes per pixel; the loop steps by pixel and puts the tag in the red byte, with alpha
    // fully opaque.
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = tag, rgba[i + 1] = 10, rgba[i + 2] = 20, rgba[i + 3] = 255;
    return engine::EncodePng(w, h, rgba);
}

// Describes a content folder with one prefab and three sprites, packed into a single atlas in the
// bundle "ui". Each test builds from this description or replaces it through Describe before
// calling Build.
class AtlasBuildTest : public ::testing::Test {
protected:
    TempFolder dir;
    fs::path src = dir / "content";
    fs::path description = src / "content.json";

    void SetUp() override {
        WriteFile(src / "Assets/UI/Sprites/button.png", SolidPng(24, 12, 1));
        WriteFile(src / "Assets/UI/Sprites/icon.png", SolidPng(16, 16, 2));
        WriteFile(src / "Assets/UI/Sprites/bar.png", SolidPng(40, 6, 3));
        WriteFile(src / "Assets/UI/main.prefab", Bytes("{\"name\": \"root\"}"));
        // The asset pattern matches the prefab alone, so the sprites reach the bundle through the
        // atlas. The settings are keyed by the sprite's name, which is its file name without the
        // extension.
        Describe(R"({"version": 1, "bundles": [{"name": "ui", "assets": ["Assets/UI/*.prefab"],
            "atlases": [{"name": "Assets/UI/ui", "sprites": ["Assets/UI/Sprites/*.png"], "padding": 1,
                         "settings": {"button": {"border": [4, 3, 4, 3], "pivot": [0, 1]}}}]}]})");
    }
    void Describe(const std::string& json) { WriteFile(description, Bytes(json)); }
    framework::ContentBuildSummary Build(const fs::path& out) { return framework::BuildContent(description, out, "", ""); }
};

TEST_F(AtlasBuildTest, TheBundleHoldsThePackedTextureAndTheSpriteTable) {
    Build(dir / "out");
    auto manifest = framework::BundleManifest::Load((dir / "out/manifest_app.dat").string());
    auto info = manifest.GetBundleInfo("ui");
    ASSERT_TRUE(info);
    // The atlas adds two assets, its name with .png and with .spriteatlas. The source images must
    // not appear, since their pixels are already in the packed texture.
    EXPECT_EQ(info->Assets, (std::vector<std::string>{"Assets/UI/main.prefab", "Assets/UI/ui.png", "Assets/UI/ui.spriteatlas"}));

    auto bundle = engine::AssetBundle::LoadFromFile((dir / "out/ui.bundle").string());
    auto atlas = bundle->LoadAsset<engine::SpriteAtlas>("Assets/UI/ui.spriteatlas");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->SpriteNames(), (std::vector<std::string>{"bar", "button", "icon"}));
    auto texture = bundle->LoadAsset<engine::Texture2D>("Assets/UI/ui.png");
    EXPECT_EQ(atlas->texture(), texture) << "the atlas binds the bundle's own texture object";
    EXPECT_EQ(texture->width(), 64);  // 40 + 2 wide shelves in the least power-of-two area
    // The tags repeat those given to SolidPng in SetUp, which ties each sprite name to its pixels.
    const std::pair<const char*, uint8_t> expected[] = {{"button", 1}, {"icon", 2}, {"bar", 3}};
    for (auto [name, tag] : expected) {
        auto sprite = atlas->GetSprite(name);
        ASSERT_TRUE(sprite) << name;
        EXPECT_EQ(atlas->GetSprite(name), sprite) << "one object per sprite";
        const engine::Rect r = sprite->rect();
        // Every pixel of the rectangle (rows counted from the bottom) is the sprite's.
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
                // Sprite rectangles count rows from the bottom while the pixel array starts at the
                // top, so y = 0 maps to row height - 1. Dropping the flip would read another
                // sprite's pixels or empty space.
                const size_t row = static_cast<size_t>(texture->height() - 1 - y);
                ASSERT_EQ(texture->Pixels()[(row * static_cast<size_t>(texture->width()) + static_cast<size_t>(x)) * 4], tag)
                    << name << " at " << x << "," << y;
            }
    }
    auto button = atlas->GetSprite("button");
    // The size is that of the source image, so the padding of 1 around each sprite must stay
    // outside its rectangle.
    EXPECT_EQ(button->rect().size(), (engine::Vector2{24, 12}));
    EXPECT_EQ(button->border(), (engine::Vector4{4, 3, 4, 3}));
    EXPECT_EQ(button->pivot(), (engine::Vector2{0, 1}));
    // A sprite without settings gets a zero border.
    EXPECT_EQ(atlas->GetSprite("icon")->border(), (engine::Vector4{}));
    EXPECT_FALSE(atlas->GetSprite("missing"));
    bundle->Unload(true);
    // The atlas object outlives the unload because the test still holds a pointer to it, so it has
    // to answer with null.
    EXPECT_FALSE(atlas->GetSprite("icon")) << "a released atlas gives no sprites";
}

TEST_F(AtlasBuildTest, PackingIsDeterministic) {
    Build(dir / "a");
    // Moves one source file's modification time without touching its content. Equal output then
    // shows that neither file times nor the time of the build leak into the bundle or the
    // manifest.
    fs::last_write_time(src / "Assets/UI/Sprites/icon.png", fs::file_time_type::clock::now() + std::chrono::hours(3));
    Build(dir / "b");
    for (const char* file : {"ui.bundle", "manifest_app.dat"})
        EXPECT_EQ(ReadFileBytes(dir / "a" / file), ReadFileBytes(dir / "b" / file)) << file;
}

TEST_F(AtlasBuildTest, BadAtlasesFailBeforeAnythingIsWritten) {
    // These extra files set up the failures: a second sprite called "button", a file that is no
    // image, and an image at the path the atlas would generate. None lies in the Sprites folder,
    // so a case meets one only by naming it.
    WriteFile(src / "Assets/Other/button.png", SolidPng(4, 4, 9));
    WriteFile(src / "Assets/Bad/broken.png", Bytes("not a png"));
    WriteFile(src / "Assets/UI/ui.png", SolidPng(2, 2, 9));
    struct Case {
        std::string atlas;
        std::string expected;
        std::string extra = {};  // more fields of the bundle
    };
    // Two limits worked through: icon is 16 pixels wide, so side borders of 9 + 9 = 18 overlap,
    // and bar is 40 wide, so it cannot fit a texture of at most 32.
    for (const auto& c : std::vector<Case>{
             {R"({"name": "A/a", "sprites": ["Assets/UI/Sprites/*.png", "Assets/Other/*.png"]})", "two sprites are named 'button'"},
             {R"({"name": "A/a", "sprites": ["Assets/UI/Sprites/*.png"], "settings": {"nope": {}}})", "the sprite 'nope'"},
             {R"({"name": "A/a", "sprites": ["Assets/UI/Sprites/*.png"], "settings": {"icon": {"border": [9, 0, 9, 0]}}})",
              "the borders of 'icon' do not fit"},
             {R"({"name": "A/a", "sprites": ["Assets/UI/Sprites/*.png"], "maxSize": 32})", "do not fit a texture of at most 32x32"},
             {R"({"name": "A/a", "sprites": ["Assets/Bad/*.png"]})", "broken.png"},
             {R"({"name": "A/a", "sprites": ["Assets/Nothing/*.png"]})", "match 'Assets/Nothing/*.png'"},
             {R"({"name": "../a", "sprites": ["Assets/UI/Sprites/*.png"]})", "not a relative path"},
             {R"({"name": "A/a", "sprites": []})", "lists no files"},
             {R"({"name": "A/a", "sprites": ["Assets/UI/Sprites/*.png"], "padding": -1})", "\"padding\" must be an integer"},
             {R"({"name": "Assets/UI/ui", "sprites": ["Assets/UI/Sprites/*.png"]})",
              "makes 'Assets/UI/ui.png', which the bundle already has", R"(, "assets": ["Assets/UI/ui.png"])"},
         }) {
        // The extra text goes inside the bundle object after the atlas list, which lets the last
        // case add an assets field beside it.
        Describe(R"({"version": 1, "bundles": [{"name": "ui", "atlases": [)" + c.atlas + "]" + c.extra + "}]}");
        try {
            Build(dir / "out");
            ADD_FAILURE() << "built " << c.atlas;
        } catch (const engine::Exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.expected), std::string::npos) << c.atlas << " -> " << what;
        }
        // The cases share one output folder, so a file written by a failed build would be noticed
        // here. The build therefore has to check atlases before writing the bundle or the
        // manifest.
        EXPECT_FALSE(fs::exists(dir / "out/manifest_app.dat"));
        EXPECT_FALSE(fs::exists(dir / "out/ui.bundle"));
    }
}

TEST(SpriteAtlasTable, MalformedTablesNameTheAtlasAndTheProblem) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // In the 4x4 cases, a rectangle starting at 2 with width 4 ends at 6, past the edge, and
    // borders of 3 + 3 = 6 exceed the sprite's width of 4.
    for (const Case& c : {
             Case{"[", "not valid JSON"},
             Case{R"({"texture": 1, "width": 4, "height": 4, "sprites": []})", "\"texture\" must be a string"},
             Case{R"({"texture": "t.png", "width": 0, "height": 4, "sprites": []})", "positive integers"},
             Case{R"({"texture": "t.png", "width": 4, "height": 4, "sprites": [{"name": "a", "rect": [2, 2, 4, 4]}]})",
                  "'a': the rectangle is not inside the 4x4 texture"},
             Case{R"({"texture": "t.png", "width": 4, "height": 4, "sprites": [{"name": "a", "rect": [0, 0, 4]}]})",
                  "\"rect\" must be [x, y, w, h]"},
             Case{R"({"texture": "t.png", "width": 4, "height": 4, "sprites": [{"name": "a", "rect": [0, 0, 4, 4], "border": [3, 0, 3, 0]}]})",
                  "borders do not fit"},
             Case{R"({"texture": "t.png", "width": 4, "height": 4, "sprites": [{"rect": [0, 0, 4, 4]}]})", "\"name\""},
         }) {
        try {
            // The table is parsed in the constructor, so a malformed one fails here and not when a
            // sprite is first requested.
            engine::SpriteAtlas("Assets/x.spriteatlas", Bytes(c.json));
            ADD_FAILURE() << c.json;
        } catch (const engine::FormatException& e) {
            // The message must carry the asset path as well as the problem, since a bundle can
            // hold several atlases.
            EXPECT_NE(std::string(e.what()).find("Assets/x.spriteatlas"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.json << " -> " << e.what();
        }
    }
}

TEST(SpriteAtlasTable, AnAtlasWhoseTextureIsMissingOrOfAnotherSizeFailsToLoad) {
    const std::string table = R"({"texture": "Assets/t.png", "width": 8, "height": 8, "sprites": []})";
    auto missing = engine::AssetBundle::LoadFromMemory(MakeZip({{"Assets/a.spriteatlas", Bytes(table)}}), "m");
    // The table names a texture that the bundle does not contain, and this fails the load of the
    // atlas itself instead of giving an atlas without a texture.
    EXPECT_THROW(missing->LoadAsset("Assets/a.spriteatlas"), engine::FormatException);
    auto wrong = engine::AssetBundle::LoadFromMemory(
        MakeZip({{"Assets/a.spriteatlas", Bytes(table)}, {"Assets/t.png", MakePng(4, 4)}}), "w");
    // The texture exists but is 4x4 where the table says 8x8, so rectangles valid for the table
    // could lie outside the real image.
    EXPECT_THROW(wrong->LoadAsset("Assets/a.spriteatlas"), engine::FormatException);
}

}  // namespace
