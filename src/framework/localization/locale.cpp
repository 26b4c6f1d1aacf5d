/*
 * Maps the engine's system language, the device's own included, to a culture through its culture
 * name.
 */
#include "framework/localization/locale.hpp"

namespace framework {

CultureInfo Locale::GetCultureInfoByLanguage(engine::SystemLanguage language) {
    return CultureInfo(engine::CultureNameOf(language));
}

CultureInfo Locale::GetCultureInfo() { return GetCultureInfoByLanguage(engine::Application::systemLanguage()); }

}  // namespace framework
