#pragma once
// A source of localized entries for a culture.
#include <memory>

#include "framework/async_result.hpp"
#include "framework/localization/culture_info.hpp"
#include "framework/localization/localization_table.hpp"

namespace framework {

using LocalizationTablePtr = std::shared_ptr<const LocalizationTable>;

class ILocalizationDataProvider {
public:
    virtual ~ILocalizationDataProvider() = default;
    // Loads every entry for `culture`. The result completes with the
    // entries or fails with the reason; it may take frames. Never throws.
    virtual AsyncResultPtr<LocalizationTablePtr> Load(const CultureInfo& culture) = 0;
};

}  // namespace framework
