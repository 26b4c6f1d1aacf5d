#pragma once
// The framework's cultures for the engine's system languages.
#include "engine/application.hpp"
#include "framework/localization/culture_info.hpp"

namespace framework {

class Locale {
public:
    // "zh-CN" for Chinese (Simplified), "en" for English, ...; the invariant
    // culture for a language without a culture (Unknown).
    static CultureInfo GetCultureInfoByLanguage(engine::SystemLanguage language);
    // The device culture: the one for engine::Application::systemLanguage().
    static CultureInfo GetCultureInfo();
};

}  // namespace framework
