// LuaFramework.PlatformInvoke.LuaCallStandAlone as scripts call it: the one
// request it answers (app_info, from the application's identity), requests it
// ignores, and the errors it raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/application.hpp"
#include "host/app_package.hpp"
#include "platform_bridge_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using ferlow_test::PlatformBridgeTest;

// `replies` collects every argument list the reply function receives.
constexpr char kRecorder[] = R"lua(
replies = {}
function reply(...) replies[#replies + 1] = table.pack(...) end
function Ask(content, fn) return LuaFramework.PlatformInvoke.LuaCallStandAlone(content, fn) end
)lua";

// Sets the application's identity again for each case, since it is shared by the process and the
// package case replaces it.
class StandAlone : public PlatformBridgeTest {
protected:
    void SetUp() override {
        PlatformBridgeTest::SetUp();
        // The quote has to be escaped in the JSON reply, the name also holds a multi-byte
        // character, and the version has a suffix that must survive as text.
        engine::Application::SetIdentity("Fer\"low \xE2\x9C\x93", "com.morvane.ferlow.sample", "2.10.0-rc1", "Morvane");
        Run(kRecorder);
    }
};

TEST_F(StandAlone, AppInfoRepliesOnceWithTheFourMembersInOrderBeforeReturning) {
    // `returned` is assigned after Ask comes back, so a reply made during the call copies nil into
    // `seen`, and a later one would copy 1. The `extra` member shows that unknown members do no
    // harm.
    Run("returned = Ask('{\"type\": \"app_info\", \"extra\": [1, 2]}', function(...) reply(...); seen = returned end)");
    EXPECT_EQ(Eval<int>("return returned"), 1);
    // Must hold before `seen` means anything: it would also be nil if the function had never run.
    ASSERT_EQ(Eval<int>("return #replies"), 1);
    EXPECT_EQ(Eval<int>("return replies[1].n"), 1);
    EXPECT_TRUE(Eval<bool>("return seen == nil")) << "the reply came after LuaCallStandAlone returned";

    auto text = Eval<std::string>("return replies[1][1]");
    rapidjson::Document info;
    info.Parse(text.c_str(), text.size());
    // A failed parse leaves the document null, so this catches malformed text as well as a reply
    // of another JSON type.
    ASSERT_TRUE(info.IsObject()) << text;
    std::vector<std::string> names;
    // rapidjson iterates members in the order they were written, so this comparison checks order
    // as well as names.
    for (auto& m : info.GetObject()) names.emplace_back(m.name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"appName", "packageName", "appVersionName", "appVersionCode"}));
    EXPECT_EQ(std::string(info["appName"].GetString()), "Fer\"low \xE2\x9C\x93");
    EXPECT_EQ(std::string(info["packageName"].GetString()), "com.morvane.ferlow.sample");
    EXPECT_EQ(std::string(info["appVersionName"].GetString()), "2.10.0-rc1");
    // ASSERT, because rapidjson's GetInt has a matching type as its precondition.
    ASSERT_TRUE(info["appVersionCode"].IsInt());
    // Not derived from the version text: 2.10.0-rc1 here and 3.4.5 in the package case both give
    // 1.
    EXPECT_EQ(info["appVersionCode"].GetInt(), 1);
    // Written indented, one member a line.
    EXPECT_NE(text.find("\n    \"packageName\""), std::string::npos) << text;
    // The same reply the scripts' own JSON reader sees.
    EXPECT_EQ(Eval<int>("return require('rapidjson').decode(replies[1][1]).appVersionCode"), 1);
}

// The identity as a package states it: app.json's productName, identifier and version.
TEST_F(StandAlone, AppInfoCarriesThePackagesProductNameIdentifierAndVersion) {
    ferlow_test::TempDir dir;
    dir.Write("game/app.json", R"({"productName": "Star \u00c9clat", "identifier": "com.example.star",
                                   "version": "3.4.5", "companyName": "Example", "firstScene": "Main"})");
    // The package's folders go with the test's folder.
    struct RestoreFolders {
        // Runs even when an ASSERT leaves the case early. Being declared after `dir`, it is
        // destroyed first, so the application stops pointing at the folders before they go.
        ~RestoreFolders() { engine::Application::SetFolders("", "", "", ""); }
    } restore;
    host::RunOptions options;
    options.dataDir = (dir / "data").string();
    host::ApplyAppPackage(host::LoadAppPackage((dir / "game").string()), options);
    Run("Ask('{\"type\": \"app_info\"}', reply)");
    ASSERT_EQ(Eval<int>("return #replies"), 1);
    Run("info = require('rapidjson').decode(replies[1][1])");
    // The literal is split because a hex escape takes as many hex digits as follow, and the c of
    // "clat" is one. The package spells the letter as a JSON escape in a raw string, so the JSON
    // reader has to turn it into these two UTF-8 bytes.
    EXPECT_EQ(Eval<std::string>("return info.appName"), "Star \xC3\x89" "clat");
    EXPECT_EQ(Eval<std::string>("return info.packageName"), "com.example.star");
    EXPECT_EQ(Eval<std::string>("return info.appVersionName"), "3.4.5");
    EXPECT_EQ(Eval<int>("return info.appVersionCode"), 1);
}

// Covers another type, the wrong letter case, null, a number, an array holding the right text, and
// a missing `type`. The result is 1 as for app_info, so a script cannot tell from it whether a
// reply came.
TEST_F(StandAlone, OtherRequestsReturnOneAndCallNothing) {
    for (const char* content : {R"({"type": "login"})", R"({"type": "APP_INFO"})", R"({"type": null})",
                                R"({"type": 1})", R"({"type": ["app_info"]})", R"({})", R"({"kind": "app_info"})"}) {
        SCOPED_TRACE(content);
        Env().Globals().Set("content", std::string(content));
        EXPECT_EQ(Eval<int>("return Ask(content, reply)"), 1);
        // No reply is due, so none as the function is fine too.
        EXPECT_EQ(Eval<int>("return Ask(content, nil)"), 1);
    }
    EXPECT_EQ(Eval<int>("return #replies"), 0);
}

// Some of these are valid JSON of another kind. The last two start as a proper app_info request,
// one unclosed and one with text after it, so a reader that stopped at the closing brace would
// wrongly answer the latter.
TEST_F(StandAlone, ATextThatIsNotAJsonObjectRaises) {
    for (const char* content : {"", "app_info", R"("app_info")", R"([{"type": "app_info"}])", "null", "1",
                                R"({"type": "app_info")", R"({"type": "app_info"} trailing)"}) {
        SCOPED_TRACE(content);
        Env().Globals().Set("content", std::string(content));
        auto message = Eval<std::string>("local ok, err = pcall(Ask, content, reply); return ok and '' or err");
        EXPECT_NE(message.find("ArgumentException: LuaCallStandAlone: the request is not a JSON object"),
                  std::string::npos)
            << message;
    }
    // Counted once over the whole loop: no text may raise and still have called the function.
    EXPECT_EQ(Eval<int>("return #replies"), 0);
}

// A nil function is an error here because a reply is due; the ignored requests above accept one.
TEST_F(StandAlone, AnAppInfoRequestWithoutAFunctionRaises) {
    auto message = Eval<std::string>("local ok, err = pcall(Ask, '{\"type\":\"app_info\"}', nil); return ok and '' or err");
    EXPECT_NE(message.find("ArgumentNullException"), std::string::npos) << message;
}

// The opposite of LuaCallAndroid, which logs an error raised in the reply function and returns 0.
TEST_F(StandAlone, AnErrorInTheReplyFunctionReachesTheCaller) {
    auto message = Eval<std::string>(
        "local ok, err = pcall(Ask, '{\"type\":\"app_info\"}', function() error('reply failed') end)"
        " return ok and '' or err");
    EXPECT_NE(message.find("reply failed"), std::string::npos) << message;
}

}  // namespace
