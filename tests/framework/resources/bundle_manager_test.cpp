// The bundle manager and the resource service over real bundle files in the
// read-only folder, loaded through a small local-file builder.
#include <gtest/gtest.h>

#include "engine/assets/text_asset.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "framework/resources/bundle_manager.hpp"
#include "framework/resources/bundle_script_loader.hpp"
#include "framework/resources/decrypting_bundle_loader.hpp"
#include "framework/resources/local_file_bundle_loader.hpp"
#include "framework/resources/resource_service.hpp"
#include "framework/resources/resources_fixture.hpp"

using namespace framework;
using namespace ferlow_test;

namespace {

// Loads every bundle from one folder (decrypting where the info says so) and
// records the order it was asked in.
class FolderBuilder : public LoaderBuilderBase {
public:
    using LoaderBuilderBase::LoaderBuilderBase;
    // The name is recorded before the loader is built, so the list shows the order in which the
    // manager created loaders, including those whose loads fail later.
    std::shared_ptr<BundleLoader> Create(BundleManager& manager, const BundleInfoPtr& info) override {
        asked.push_back(info->Name);
        auto uri = BaseUri().Combine(info->Filename);
        // The decryptor uses the fixture's default key and IV, the pair Add encrypts with, so a
        // bundle marked as encrypted can be read back.
        if (info->IsEncrypted()) return std::make_shared<DecryptingBundleLoader>(uri, info, &manager, AesDecryptor());
        return std::make_shared<LocalFileBundleLoader>(uri, info, &manager);
    }
    std::vector<std::string> asked;
};

// Keeps a small set of bundles on disk that covers shared dependencies, a cycle, a damaged file
// and a dependency on an unknown name. A test that needs one more bundle appends to the infos and
// builds a new manifest and manager from them.
class BundleManagerTest : public ResourcesTest {
protected:
    void SetUp() override {
        // Has to come first: it sets the streaming path and creates the bundles folder that Add
        // writes into.
        ResourcesTest::SetUp();
        // ui -> (common, fonts); common -> fonts; a <-> b form a cycle.
        Add(Info("ui", "ui.bundle", "", {"Assets/UI/main.txt"}, {"common", "fonts"}), {{"Assets/UI/main.txt", "ui"}});
        // The encoding is what marks this bundle as encrypted. Add then encrypts the file and
        // FolderBuilder picks the decrypting loader, so loading ui covers both kinds of loader.
        Add(Info("common", "common.bundle", "AES128_CTR_NONE", {"Assets/Common/c.txt"}, {"fonts"}),
            {{"Assets/Common/c.txt", "common"}});
        Add(Info("fonts", "fonts.bundle", "", {"Assets/Fonts/f.txt"}), {{"Assets/Fonts/f.txt", "fonts"}});
        Add(Info("a", "a.bundle", "", {"Assets/A/a.txt"}, {"b"}), {{"Assets/A/a.txt", "a"}});
        Add(Info("b", "b.bundle", "", {}, {"a"}), {{"Assets/B/b.txt", "b"}});
        // With no assets Add registers the info but writes no file. The text written below then
        // takes the archive's place.
        Add(Info("broken", "broken.bundle", "", {"Assets/Broken/x.txt"}), {});
        // The file itself is good. Loading fails because the dependency has no entry in the
        // manifest.
        Add(Info("orphan", "orphan.bundle", "", {}, {"nowhere"}), {{"Assets/O/o.txt", "o"}});
        WriteFile(streaming / "bundles/broken.bundle", Bytes("not a zip"));
        // Larger than one frame's slice, so its asynchronous read takes frames.
        infos.push_back(Info("big", "big.bundle", "", {"Assets/Big/data.bytes"}));
        // Written directly because Add turns its assets from text into entries, while this content
        // is binary.
        WriteFile(streaming / "bundles/big.bundle", MakeZip({{"Assets/Big/data.bytes", big, true}}));
        // Built after the last info has been added, so that each bundle above can be found by
        // name.
        manifest = std::make_shared<BundleManifest>(1, "", infos);
        builder = std::make_shared<FolderBuilder>(Uri(ReadOnlyBundles()));
        manager = std::make_shared<BundleManager>(manifest, builder);
    }
    // Registers a bundle and writes its archive under the info's file name, encrypted when the
    // info says so. Call it before the manifest is built from the infos.
    void Add(BundleInfoPtr info, std::vector<std::pair<std::string, std::string>> assets) {
        std::vector<ZipEntry> entries;
        for (auto& [path, text] : assets) entries.push_back({path, Bytes(text)});
        if (!entries.empty()) {
            auto bytes = MakeZip(entries);
            WriteFile(streaming / "bundles" / info->Filename, info->IsEncrypted() ? Encrypt(bytes) : bytes);
        }
        // Moved from last, as the file name and the encryption flag are still read from the info
        // above.
        infos.push_back(std::move(info));
    }
    // Steps frames until the result is done, whether it succeeded or not, so callers check
    // IsFailed themselves. A timeout ends only this helper and not the test that called it.
    template <class R>
    void Finish(const R& r) {
        ASSERT_TRUE(Frames([&] { return r->IsDone(); }));
    }

    // 5 * 1,048,576 / 2 gives 2,621,440 bytes, or 2.5 MiB. It is filled when the fixture is
    // constructed, before SetUp packs it into big.bundle.
    std::vector<uint8_t> big = RandomBytes((size_t{5} << 20) / 2);
    std::vector<BundleInfoPtr> infos;
    std::shared_ptr<BundleManifest> manifest;
    std::shared_ptr<FolderBuilder> builder;
    std::shared_ptr<BundleManager> manager;
};

TEST_F(BundleManagerTest, LoadsDependenciesFirstAndCountsEveryHolder) {
    auto r = manager->LoadBundle("ui");
    Finish(r);
    ASSERT_FALSE(r->IsFailed()) << engine::DescribeException(r->Exception());
    // Both ui and common wait for fonts, and ui also waits for common, which leaves this single
    // order. Fonts is asked for once although two bundles name it.
    EXPECT_EQ(builder->asked, (std::vector<std::string>{"fonts", "common", "ui"}));
    auto ui = r->Result();
    EXPECT_EQ(ui->Name(), "ui");
    // One, and not two, although ui reaches fonts both directly and through common. The separate
    // handle on common taken next is what raises the count to two.
    EXPECT_EQ(manager->ReferenceCount("fonts"), 1);

    auto common = manager->LoadBundleNow("common");
    EXPECT_EQ(builder->asked.size(), 3u) << "loaded bundles are shared, not loaded again";
    EXPECT_EQ(manager->ReferenceCount("fonts"), 2);
    EXPECT_EQ(common->LoadAsset<engine::TextAsset>("Assets/Common/c.txt")->Text(), "common");

    // Fetched before the handle is disposed, because asking afterwards throws, as checked below.
    auto text = ui->LoadAsset<engine::TextAsset>("Assets/UI/main.txt");
    ui->Dispose();
    // A second Dispose must not give back another reference. If it did, the count of fonts would
    // fall from two to zero and it would be unloaded under common.
    ui->Dispose();  // once only
    EXPECT_FALSE(manager->IsLoaded("ui"));
    EXPECT_TRUE(text->IsDestroyed()) << "unloading a bundle releases its assets";
    EXPECT_TRUE(manager->IsLoaded("fonts")) << "still held through common";
    EXPECT_THROW(ui->LoadAsset("Assets/UI/main.txt"), engine::ObjectDisposedException);

    // The last handle goes through its destructor here, and its dependency has to go with it.
    common.reset();  // dropped without Dispose: released all the same
    EXPECT_FALSE(manager->IsLoaded("common"));
    EXPECT_FALSE(manager->IsLoaded("fonts"));
}

TEST_F(BundleManagerTest, LoadBundlesSkipsUnknownNamesAndReportsProgress) {
    auto r = manager->LoadBundles({"fonts", "no-such-bundle", "a", "fonts"});
    Finish(r);
    ASSERT_FALSE(r->IsFailed()) << engine::DescribeException(r->Exception());
    std::vector<std::string> names;
    for (auto& b : r->Result()) names.push_back(b->Name());
    // The results keep the order of the request. The unknown name is left out, and the repeated
    // "fonts" gives one handle and not two.
    EXPECT_EQ(names, (std::vector<std::string>{"fonts", "a"}));
    // Nobody asked for b by name. It comes in as a dependency of a, whose own name it lists in
    // turn.
    EXPECT_TRUE(manager->IsLoaded("b")) << "a cycle is loaded once, without waiting on itself";
    EXPECT_FLOAT_EQ(r->Progress(), 1.0f);

    // A request made up of unknown names still ends, with an empty list, so a caller need not
    // treat it as a special case.
    auto none = manager->LoadBundles({"nothing"});
    Finish(none);
    EXPECT_TRUE(none->Result().empty());
}

TEST_F(BundleManagerTest, FailedLoadsEndTheRequestAndCanBeRetried) {
    // Three ways to fail: a file that is no archive, a dependency the manifest does not know, and
    // a name it does not know. Asking for a single unknown bundle is an error, whereas LoadBundles
    // skips such names.
    struct Case {
        const char* name;
        const char* mentions;
    } cases[] = {{"broken", "broken.bundle"}, {"orphan", "nowhere"}, {"missing", "missing"}};
    for (const auto& c : cases) {
        auto r = manager->LoadBundle(c.name);
        Finish(r);
        ASSERT_TRUE(r->IsFailed()) << c.name;
        std::string message = engine::DescribeException(r->Exception());
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        EXPECT_FALSE(manager->IsLoaded(c.name));
        // The immediate load is tried after the request has failed and must throw too, so the
        // failed attempt left nothing behind that passes for a loaded bundle.
        EXPECT_THROW(manager->LoadBundleNow(c.name), engine::Exception) << c.name;
    }
    // Repaired on disk, the same bundle loads.
    WriteFile(streaming / "bundles/broken.bundle", MakeZip({{"Assets/Broken/x.txt", Bytes("fixed")}}));
    // The handle is a temporary and lives until the end of this statement, long enough for the
    // text to be compared before the bundle is released.
    EXPECT_EQ(manager->LoadBundleNow("broken")->LoadAsset<engine::TextAsset>("Assets/Broken/x.txt")->Text(), "fixed");
}

TEST_F(BundleManagerTest, ARequestAndALoadAtOnceShareOneOpenArchive) {
    auto r = manager->LoadBundle("fonts");
    // No frame is stepped between the two calls, so the immediate load meets whatever state the
    // request has reached so far.
    auto now = manager->LoadBundleNow("fonts");
    Finish(r);
    ASSERT_FALSE(r->IsFailed());
    EXPECT_EQ(r->Result()->AssetBundle(), now->AssetBundle()) << "one open archive per bundle";
    // Each caller has its own handle on the shared archive. Both must be disposed before the
    // bundle counts as unloaded.
    r->Result()->Dispose();
    now->Dispose();
    EXPECT_FALSE(manager->IsLoaded("fonts"));
}

class ResourceServiceTest : public BundleManagerTest {
protected:
    // The path parser and the manager are given the same manifest, so a bundle name found for a
    // path is one the manager knows.
    void SetUp() override {
        BundleManagerTest::SetUp();
        resources = std::make_shared<ResourceService>(std::make_shared<PathParser>(manifest), manager);
    }
    std::shared_ptr<ResourceService> resources;
};

TEST_F(ResourceServiceTest, LoadsAnAssetByPathAtOnceOrWithProgress) {
    auto text = resources->LoadAsset<engine::TextAsset>("Assets/Common/c.txt");  // encrypted bundle
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "common");
    // Pointer equality: the first call left the bundle loaded, and the second one is answered with
    // the same object.
    EXPECT_EQ(resources->LoadAsset("Assets/Common/c.txt"), text) << "the same asset while its bundle is held";
    // A path in no bundle gives null and no exception. A known path whose bundle cannot be opened
    // throws, as the end of this test shows.
    EXPECT_EQ(resources->LoadAsset("Assets/Unknown.txt"), nullptr);
    EXPECT_EQ(resources->LoadAsset("assets/common/c.txt"), nullptr) << "case counts";

    std::vector<float> progress;
    auto r = resources->LoadAssetAsync("Assets/Big/data.bytes");
    r->OnProgressCallback([&](const float& p) { progress.push_back(p); });
    // Must be checked before the first frame is stepped. It shows that the large asset was not
    // read in one go inside the call.
    EXPECT_FALSE(r->IsDone()) << "the asset is read a slice per frame";
    Finish(r);
    ASSERT_FALSE(r->IsFailed()) << engine::DescribeException(r->Exception());
    EXPECT_EQ(std::dynamic_pointer_cast<engine::TextAsset>(r->Result())->Bytes(), big);
    // Fatal on purpose, because front and back below are undefined on an empty list.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Loading the bundle makes up the first half of the progress and reading the asset the second,
    // so a first value above 0.5 means that the bundle was already open.
    EXPECT_GT(progress.front(), 0.5f) << "the bundle's half came first, within the call";
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    auto ui = resources->LoadAssetAsync("Assets/UI/main.txt");
    Finish(ui);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::TextAsset>(ui->Result())->Text(), "ui");

    auto unknown = resources->LoadAssetAsync("Assets/Unknown.txt");
    // Nothing has to be loaded for an unknown path, so the result is complete on return, without
    // stepping a frame. It holds null and is not a failure.
    ASSERT_TRUE(unknown->IsDone());
    EXPECT_FALSE(unknown->IsFailed());
    EXPECT_EQ(unknown->Result(), nullptr);

    auto broken = resources->LoadAssetAsync("Assets/Broken/x.txt");
    Finish(broken);
    EXPECT_TRUE(broken->IsFailed());
    EXPECT_THROW(resources->LoadAsset("Assets/Broken/x.txt"), engine::IOException);
}

// A bundle holding a sprite atlas: its table and its 8 x 8 texture.
class SpriteResourcesTest : public ResourceServiceTest {
protected:
    void SetUp() override {
        // Runs the whole chain of set-ups first. The manifest, manager and service it makes do not
        // know the atlas bundle and are replaced below, while the builder is kept because its
        // folder is the same.
        ResourceServiceTest::SetUp();
        // The sprite's rectangle starts at 2, 2 and is 4 by 4, so it ends at 6, 6 and lies within
        // the 8 x 8 texture.
        const std::string table = engine::SpriteAtlas::ToJson(
            "Assets/Atlas/ui.png", 8, 8, {{"knob", {2, 2, 4, 4}, {0.5f, 0.5f}, {1, 1, 1, 1}}});
        WriteFile(streaming / "bundles/atlas.bundle",
                  MakeZip({{"Assets/Atlas/ui.spriteatlas", Bytes(table)}, {"Assets/Atlas/ui.png", MakePng(8, 8)}}));
        // Both the table and the texture are listed, since the tests ask the service for each of
        // them by path.
        infos.push_back(Info("atlas", "atlas.bundle", "", {"Assets/Atlas/ui.png", "Assets/Atlas/ui.spriteatlas"}));
        manifest = std::make_shared<BundleManifest>(1, "", infos);
        manager = std::make_shared<BundleManager>(manifest, builder);
        resources = std::make_shared<ResourceService>(std::make_shared<PathParser>(manifest), manager);
    }
    void TearDown() override { engine::SpriteLookup::SetResolver({}); }
};

TEST_F(SpriteResourcesTest, SpritesLoadByAtlasAndNameAndServeTemplates) {
    auto knob = resources->LoadSprite("Assets/Atlas/ui.spriteatlas", "knob");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->rect(), (engine::Rect{2, 2, 4, 4}));
    // The sprite refers to the very texture object the service hands out for that path, and not to
    // a second decoded copy.
    EXPECT_EQ(knob->texture(), resources->LoadAsset<engine::Texture2D>("Assets/Atlas/ui.png"));
    // A wrong sprite name and a wrong atlas path both give null, so callers cannot tell the two
    // apart.
    EXPECT_EQ(resources->LoadSprite("Assets/Atlas/ui.spriteatlas", "nope"), nullptr);
    EXPECT_EQ(resources->LoadSprite("Assets/Nowhere.spriteatlas", "knob"), nullptr);

    // The lookup key is the atlas path and the sprite name joined by "#".
    EXPECT_EQ(engine::SpriteLookup::Find("Assets/Atlas/ui.spriteatlas#knob"), nullptr) << "not served yet";
    resources->ServeTemplateSprites();
    EXPECT_EQ(engine::SpriteLookup::Find("Assets/Atlas/ui.spriteatlas#knob"), knob);
    // This was the last owner of the service. Were the lookup to own it as well, the sprite would
    // still be found.
    resources.reset();  // the lookup holds the service weakly
    EXPECT_EQ(engine::SpriteLookup::Find("Assets/Atlas/ui.spriteatlas#knob"), nullptr);
}

TEST_F(ResourceServiceTest, UnloadingGivesBackTheServicesReferenceAndReleasesAssets) {
    auto text = resources->LoadAsset("Assets/UI/main.txt");
    auto held = resources->LoadBundles({"ui"});
    Finish(held);
    // One reference belongs to the service, taken when it loaded the asset, and one to the caller
    // of LoadBundles.
    EXPECT_EQ(manager->ReferenceCount("ui"), 2);
    EXPECT_TRUE(resources->UnloadBundle("ui"));
    // The service had one reference to give back. The second call finds none and must not take the
    // caller's.
    EXPECT_FALSE(resources->UnloadBundle("ui"));
    EXPECT_FALSE(text->IsDestroyed()) << "still held by the caller of LoadBundles";
    // Gives back the last reference, which destroys the asset and releases the dependencies of ui
    // too.
    held->Result().front()->Dispose();
    EXPECT_TRUE(text->IsDestroyed());
    EXPECT_FALSE(manager->IsLoaded("fonts"));

    auto again = resources->LoadAsset("Assets/UI/main.txt");
    ASSERT_NE(again, nullptr);
    // The old object is still held by text, so the new one cannot have landed at the same address
    // and the comparison is reliable.
    EXPECT_NE(again, text) << "a fresh load after unloading";
    resources->UnloadAll();
    EXPECT_TRUE(again->IsDestroyed());
}

TEST_F(BundleManagerTest, ScriptLoaderReadsModulesByNameAndReleasesOnDispose) {
    auto bytes = MakeZip({{"Assets/LuaScripts/hall/ui/login.lua", Bytes("return 1")}});
    WriteFile(streaming / "bundles/hall.bundle", bytes);
    infos.push_back(Info("luascripts/hall", "hall.bundle"));
    // The fixture's manager was built before this info was added, so the test needs one over the
    // longer list.
    auto m = std::make_shared<BundleManager>(std::make_shared<BundleManifest>(1, "", infos), builder);
    // Dots in the module name become slashes, and the suffix is appended. The prefix may use
    // backslashes and may or may not end with a slash. An empty prefix still puts a slash in
    // front, so "x" gives "/x".
    struct Case {
        const char* prefix;
        const char* suffix;
        const char* module;
        const char* path;
    } cases[] = {
        {"Assets/LuaScripts", ".lua", "hall.ui.login", "Assets/LuaScripts/hall/ui/login.lua"},
        {"Assets\\LuaScripts\\", ".lua", "hall.ui.login", "Assets/LuaScripts/hall/ui/login.lua"},
        {"Assets/LuaScripts/", ".txt", "a.b", "Assets/LuaScripts/a/b.txt"},
        {"", "", "x", "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleScriptLoader(m->LoadBundleNow("luascripts/hall"), c.prefix, c.suffix).AssetPathOf(c.module),
                  c.path);

    BundleScriptLoader loader(m->LoadBundleNow("luascripts/hall"), "Assets/LuaScripts", ".lua");
    auto found = loader.Load("hall.ui.login");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(std::string(found->begin(), found->end()), "return 1");
    // A module that is not in the bundle gives an empty optional and no exception.
    EXPECT_FALSE(loader.Load("hall.ui.none").has_value());

    // Disposed from another thread, the bundle is released on the main thread.
    std::thread([&] { loader.Dispose(); }).join();
    // The join guarantees that Dispose has returned, yet the bundle is still loaded: the release
    // waits in the main-thread queue until it is drained.
    EXPECT_TRUE(m->IsLoaded("luascripts/hall"));
    engine::MainThreadQueue::Instance().Drain();
    EXPECT_FALSE(m->IsLoaded("luascripts/hall"));
}

}  // namespace
