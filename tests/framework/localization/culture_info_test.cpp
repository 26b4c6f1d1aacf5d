/*
 * Checks that culture names are normalized, split into parents and refused when malformed, and
 * that system languages lead to the right culture. The tests are tables of input and expected
 * result, with no state shared between rows. Only the last test touches something global, the
 * application's system language, and it puts the old value back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exceptions.hpp"
#include "framework/localization/culture_info.hpp"
#include "framework/localization/locale.hpp"

using framework::CultureInfo;
using framework::Locale;

namespace {

std::vector<std::string> Names(const std::vector<CultureInfo>& chain) {
    std::vector<std::string> out;
    for (const auto& c : chain) out.push_back(c.Name());
    return out;
}

}  // namespace

TEST(CultureInfo, NamesAreBroughtToUsualCasingWithTheirFallbackChain) {
    struct Case {
        std::string given, name, parent;
        std::vector<std::string> chain;
    };
    // The parent drops the last part of a name, and the chain lists the parents from general to
    // specific, ending with the culture itself: zh, zh-Hant, zh-Hant-TW. The empty name has no
    // parts and hence an empty chain.
    const Case cases[] = {
        {"zh-CN", "zh-CN", "zh", {"zh", "zh-CN"}},
        {"zh_cn", "zh-CN", "zh", {"zh", "zh-CN"}},
        {"EN", "en", "", {"en"}},
        {"zh-hant-tw", "zh-Hant-TW", "zh-Hant", {"zh", "zh-Hant", "zh-Hant-TW"}},
        {"es-419", "es-419", "es", {"es", "es-419"}},
        {"", "", "", {}},
    };
    for (const auto& c : cases) {
        CultureInfo culture(c.given);
        EXPECT_EQ(culture.Name(), c.name) << c.given;
        EXPECT_EQ(culture.Parent().Name(), c.parent) << c.given;
        EXPECT_EQ(Names(culture.FallbackChain()), c.chain) << c.given;
    }
    EXPECT_TRUE(CultureInfo("").IsInvariant());
    EXPECT_EQ(CultureInfo("zh-cn"), CultureInfo("zh-CN"));
}

// Culture names become folder names, so nothing that could leave the folder passes.
TEST(CultureInfo, RejectsNamesThatAreNotCultureTags) {
    // The nine letters exceed the eight that a language tag allows for one part. The last entry
    // passes its length, 5, because without it the string would end at the zero byte and be the
    // valid "zh".
    for (const std::string& bad : std::vector<std::string>{"../default", "zh/CN", "zh\\CN", "zh--CN", "-zh", "zh-",
                                                           "zh CN", ".", "abcdefghi", std::string("zh\0CN", 5)}) {
        try {
            CultureInfo c(bad);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const engine::ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find("Invalid culture name"), std::string::npos);
        }
    }
}

TEST(Locale, CultureForEachSystemLanguage) {
    using engine::SystemLanguage;
    const std::pair<SystemLanguage, std::string> cases[] = {
        {SystemLanguage::ChineseSimplified, "zh-CN"},
        {SystemLanguage::Chinese, "zh-CN"},
        {SystemLanguage::ChineseTraditional, "zh-TW"},
        {SystemLanguage::English, "en"},
        {SystemLanguage::Japanese, "ja"},
        {SystemLanguage::Unknown, ""},
    };
    for (const auto& [language, name] : cases)
        EXPECT_EQ(Locale::GetCultureInfoByLanguage(language).Name(), name) << static_cast<int>(language);

    auto saved = engine::Application::systemLanguage();
    // Korean is missing from the table above, so this also adds a case. The check after it does
    // not abort the test, so the language is restored even when it fails.
    engine::Application::SetSystemLanguage(SystemLanguage::Korean);
    EXPECT_EQ(Locale::GetCultureInfo().Name(), "ko");
    engine::Application::SetSystemLanguage(saved);
}
