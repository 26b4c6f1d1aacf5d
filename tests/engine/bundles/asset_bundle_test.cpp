/*
 * Checks how an AssetBundle opens a ZIP archive, turns its entries into typed assets and releases
 * them on unload, and how MemoryStream seeks and reads. A shared list of good and broken entries
 * is packed into an archive in memory, which the fixture opens anew for each of its tests, so a
 * test can unload its bundle without disturbing the next. The tests outside the fixture build
 * their own input: damaged archives, a bundle on disk, or a plain stream. Failures are checked by
 * exception type, and mostly also by the name the message must carry.
 */
#include "engine/bundles/asset_bundle.hpp"

#include <gtest/gtest.h>

#include "engine/assets/font_asset.hpp"
#include "engine/assets/template_asset.hpp"
#include "engine/assets/text_asset.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/bundles/memory_stream.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"

using namespace engine;
using namespace ferlow_test;

namespace {

const std::string kMainLua = "local M = {}\nfunction M.hello() return 'hi' end\nreturn M\n";

// The order matters, since the listing test compares it with what the bundle reports. Entries
// marked true are stored uncompressed. Those under Assets/Bad have extensions the bundle knows but
// contents that do not decode, while readme.md is sound text with an extension that has no asset
// kind. Tests look entries up by literal path, so renaming one here means changing them too.
std::vector<ZipEntry> SampleEntries() {
    return {
        {"Assets/LuaScripts/app/main.lua", Bytes(kMainLua)},
        {"Assets/Config/settings.json", Bytes(R"({"a":1})")},
        {"Assets/Data/blob.bytes", RandomBytes(3000), true},
        {"Assets/Textures/grid.png", MakePng(5, 3), true},
        {"Assets/Prefabs/Panel.prefab", Bytes(R"({"name":"Panel","active":true,"children":[]})")},
        {"Assets/Fonts/DejaVuSans.ttf", ReadFileBytes(kFontPath)},
        {"Assets/Other/readme.md", Bytes("# notes")},
        {"Assets/Bad/broken.png", Bytes("not a png at all")},
        {"Assets/Bad/broken.prefab", Bytes("{\"name\": ")},
        {"Assets/Bad/deep.prefab", Bytes(std::string(130000, '[') + std::string(130000, ']'))},
        {"Assets/Bad/broken.ttf", Bytes("just some text, no font")},
    };
}

class AssetBundleTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object per test, so this initializer runs again each time
    // and no loaded asset or unload carries over.
    std::shared_ptr<AssetBundle> bundle = AssetBundle::LoadFromMemory(MakeZip(SampleEntries()), "sample");
};

// Lookup is case-sensitive: the lowercased path is not contained. Loading a path the archive lacks
// returns null instead of throwing, unlike an entry that exists but cannot be decoded.
TEST_F(AssetBundleTest, ListsEveryEntryInArchiveOrderAndAnswersContains) {
    std::vector<std::string> expected;
    for (const auto& e : SampleEntries()) expected.push_back(e.Path);
    EXPECT_EQ(bundle->GetAllAssetNames(), expected);
    EXPECT_TRUE(bundle->Contains("Assets/LuaScripts/app/main.lua"));
    EXPECT_FALSE(bundle->Contains("assets/luascripts/app/main.lua"));
    EXPECT_EQ(bundle->LoadAsset("Assets/Nope.lua"), nullptr);
}

TEST_F(AssetBundleTest, LoadsEachKindByExtension) {
    struct Case {
        std::string path;
        std::string type;
    };
    for (const auto& c : std::vector<Case>{{"Assets/LuaScripts/app/main.lua", "TextAsset"},
                                           {"Assets/Config/settings.json", "TextAsset"},
                                           {"Assets/Data/blob.bytes", "TextAsset"},
                                           {"Assets/Textures/grid.png", "Texture2D"},
                                           {"Assets/Prefabs/Panel.prefab", "GameObject"},
                                           {"Assets/Fonts/DejaVuSans.ttf", "Font"}}) {
        auto asset = bundle->LoadAsset(c.path);
        ASSERT_NE(asset, nullptr) << c.path;
        EXPECT_EQ(asset->TypeName(), c.type) << c.path;
        EXPECT_EQ(asset->Path(), c.path);
        // The second load must return the same pointer, so the bundle keeps what it loaded, and
        // callers share one object per path.
        EXPECT_EQ(bundle->LoadAsset(c.path), asset) << "the same object on every call";
    }
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Assets/LuaScripts/app/main.lua")->Text(), kMainLua);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Assets/LuaScripts/app/main.lua")->Name(), "main");
    // This works only because RandomBytes gives the same 3000 bytes on each call with the same
    // size. The .bytes entry is a TextAsset too, and its raw bytes must come through unchanged.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Assets/Data/blob.bytes")->Bytes(), RandomBytes(3000));
    EXPECT_EQ(bundle->LoadAsset<FontAsset>("Assets/Fonts/DejaVuSans.ttf")->Bytes(), ReadFileBytes(kFontPath));
    EXPECT_EQ(bundle->LoadAsset<TemplateAsset>("Assets/Prefabs/Panel.prefab")->Json(),
              R"({"name":"Panel","active":true,"children":[]})");

    auto texture = bundle->LoadAsset<Texture2D>("Assets/Textures/grid.png");
    ASSERT_EQ(texture->width(), 5);
    ASSERT_EQ(texture->height(), 3);
    // Pixel (4, 2), top row first: (x, y, x ^ y, 255).
    const uint8_t* p = &texture->Pixels()[(2 * 5 + 4) * 4];
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{4, 2, 6, 255}));
}

// An unknown extension must raise NotSupportedException, and a known one with bad contents
// FormatException. Either handler checks that the case expected its type, and an exception of
// another type escapes the loop and fails the test. The deep prefab nests 130000 arrays, far
// beyond the 20480 levels its message must mention.
TEST_F(AssetBundleTest, BytesThatDoNotDecodeGiveAnErrorNamingTheAsset) {
    struct Case {
        std::string path;
        bool notSupported;
        std::string mentions = {};
    };
    for (const auto& c : std::vector<Case>{{"Assets/Bad/broken.png", false},
                                           {"Assets/Bad/broken.prefab", false},
                                           {"Assets/Bad/deep.prefab", false, "nested deeper than 20480 levels"},
                                           {"Assets/Bad/broken.ttf", false},
                                           {"Assets/Other/readme.md", true}}) {
        try {
            bundle->LoadAsset(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const NotSupportedException& e) {
            EXPECT_TRUE(c.notSupported) << c.path;
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        } catch (const FormatException& e) {
            EXPECT_FALSE(c.notSupported) << c.path;
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
        EXPECT_EQ(bundle->FindLoadedAsset(c.path), nullptr) << "a failed load keeps nothing";
    }
    // Raw bytes of any entry stay readable.
    EXPECT_EQ(bundle->ReadAssetBytes("Assets/Other/readme.md"), Bytes("# notes"));
}

TEST_F(AssetBundleTest, UnloadWithObjectsReleasesLoadedAssets) {
    auto text = bundle->LoadAsset<TextAsset>("Assets/LuaScripts/app/main.lua");
    auto texture = bundle->LoadAsset<Texture2D>("Assets/Textures/grid.png");
    // A template's tree held only weakly expires with the bundle, even while
    // someone still holds the (now destroyed) asset; the asset itself held
    // only weakly expires once that holder lets go.
    auto prefab = bundle->LoadAsset<TemplateAsset>("Assets/Prefabs/Panel.prefab");
    // Held weakly on purpose: a strong pointer here would keep the tree alive and the expiry check
    // after the unload would fail.
    std::weak_ptr<GameObject> tree = prefab->Root();
    std::weak_ptr<TemplateAsset> weakPrefab = prefab;
    bundle->Unload(true);
    EXPECT_TRUE(tree.expired());
    EXPECT_TRUE(prefab->IsDestroyed());
    EXPECT_THROW(prefab->Root(), InvalidOperationException);
    // This was the test's last strong reference, so the expiry checked next shows that the bundle
    // dropped its own during the unload.
    prefab.reset();
    EXPECT_TRUE(weakPrefab.expired());
    EXPECT_TRUE(bundle->IsUnloaded());
    EXPECT_TRUE(text->IsDestroyed());
    // The test still owns the texture, so the pointer is valid and not null, yet IsNull answers
    // true because the object counts as destroyed.
    EXPECT_TRUE(Object::IsNull(texture.get()));
    EXPECT_TRUE(text->Bytes().empty());
    EXPECT_TRUE(texture->Pixels().empty());
    // After an unload Contains quietly answers false, while loading the same path throws.
    EXPECT_FALSE(bundle->Contains("Assets/LuaScripts/app/main.lua"));
    EXPECT_THROW(bundle->LoadAsset("Assets/LuaScripts/app/main.lua"), InvalidOperationException);
}

// Unload(false) closes only the bundle: assets already handed out keep their data, but the archive
// can no longer be read.
TEST_F(AssetBundleTest, UnloadWithoutObjectsLeavesLoadedAssetsUsable) {
    auto text = bundle->LoadAsset<TextAsset>("Assets/LuaScripts/app/main.lua");
    bundle->Unload(false);
    EXPECT_FALSE(text->IsDestroyed());
    EXPECT_EQ(text->Text(), kMainLua);
    EXPECT_THROW(bundle->ReadAssetBytes("Assets/LuaScripts/app/main.lua"), InvalidOperationException);
}

TEST_F(AssetBundleTest, EntryReaderOpenAcrossUnloadFailsCleanly) {
    auto reader = bundle->OpenEntry("Assets/Data/blob.bytes");
    // Only 100 of the 3000 bytes are taken, so the read after the unload fails because of the
    // unload and not because the data ran out.
    EXPECT_EQ(reader->ReadSome(100), 100u);
    bundle->Unload(true);
    EXPECT_THROW(reader->ReadSome(100), InvalidOperationException);
    reader.reset();  // closes the entry after the archive's owner let go (ASan checks this)
}

// Each archive is broken in a different way, and all must fail on opening, before any entry is
// read. The message must hold the bundle's name in single quotes, such as 'truncated'.
TEST(AssetBundleErrors, UnreadableArchivesGiveAnIOErrorNamingTheBundle) {
    const auto good = MakeZip(SampleEntries());
    auto truncated = std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // A ZIP end record without a comment takes 22 bytes, so cutting 10 leaves it incomplete.
    auto noDirectoryEnd = std::vector<uint8_t>(good.begin(), good.end() - 10);
    auto damagedDirectory = good;
    // Overwrite the start of the central directory (its signature).
    for (size_t i = good.size() - 22; i-- > 0;)
        if (good[i] == 'P' && good[i + 1] == 'K' && good[i + 2] == 1 && good[i + 3] == 2) {
            damagedDirectory[i + 2] = 9;
            break;
        }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    for (const auto& c : std::vector<Case>{{"empty", {}},
                                           {"random", RandomBytes(5000)},
                                           {"truncated", truncated},
                                           {"no-directory-end", noDirectoryEnd},
                                           {"damaged-directory", damagedDirectory}}) {
        try {
            AssetBundle::LoadFromMemory(c.bytes, c.name);
            ADD_FAILURE() << c.name << " opened";
        } catch (const IOException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("'") + c.name + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(AssetBundleErrors, DamagedEntryDataFailsItsReadWithTheEntryNamed) {
    const std::string text(2000, 'x');
    auto bytes = MakeZip({{"Assets/a.txt", Bytes(text), true}});
    // The stored entry's data lies in the file as it is: damage one byte of it.
    auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.begin() + 100);
    ASSERT_NE(at, bytes.end());
    // Byte 500 lies well inside the 2000, and the length stays the same, so the archive still
    // opens and only the checksum reveals the change when the entry is read.
    at[500] = 'y';
    auto bundle = AssetBundle::LoadFromMemory(bytes, "damaged");
    try {
        bundle->ReadAssetBytes("Assets/a.txt");
        ADD_FAILURE() << "read a damaged entry";
    } catch (const IOException& e) {
        EXPECT_NE(std::string(e.what()).find("Assets/a.txt"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("CRC"), std::string::npos) << e.what();
    }
}

TEST(AssetBundleFiles, OpensFromAFileAndReportsMissingFiles) {
    TempFolder dir;
    WriteFile(dir / "b.bundle", MakeZip({{"Assets/x.txt", Bytes("x")}}));
    auto bundle = AssetBundle::LoadFromFile((dir / "b.bundle").string(), "b");
    EXPECT_EQ(bundle->Name(), "b");
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Assets/x.txt")->Text(), "x");
    EXPECT_THROW(AssetBundle::LoadFromFile((dir / "missing.bundle").string()), FileNotFoundException);
}

// With ten bytes, seeking to -3 from the end gives position 7, and a read into the 8-byte buffer
// returns the 3 left, then 0. Seeking past the end is allowed and reads nothing there; only a
// position before the start is refused.
TEST(StreamTest, SeekRulesAndReadsAtTheEnd) {
    MemoryStream s(Bytes("0123456789"));
    EXPECT_EQ(s.Seek(-3, SeekOrigin::End), 7);
    uint8_t buf[8];
    EXPECT_EQ(s.Read(buf), 3u);
    EXPECT_EQ(s.Read(buf), 0u);
    EXPECT_EQ(s.Seek(100, SeekOrigin::Begin), 100);
    EXPECT_EQ(s.Read(buf), 0u);
    EXPECT_THROW(s.Seek(-1, SeekOrigin::Begin), IOException);
    EXPECT_EQ(s.Position(), 100) << "a refused seek leaves the position";

    // In-place reads follow the same rules without a copy.
    s.Seek(7, SeekOrigin::Begin);
    auto view = s.ReadInPlace(2);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(std::string(view->begin(), view->end()), "78");
    // The view of "78" moved the position from 7 to 9, so a request for 8 gets the one byte left
    // and stops at 10. At the end the result is an empty view, not a missing one.
    EXPECT_EQ(s.ReadInPlace(8)->size(), 1u);
    EXPECT_EQ(s.Position(), 10);
    EXPECT_TRUE(s.ReadInPlace(8)->empty());
}

}  // namespace
