#pragma once
// The localization: a culture, data providers that load entries for it, and
// lookups over their merged entries (a later provider overrides an earlier
// one). Changing the culture reloads every provider; the entries switch and
// the culture-changed listeners run once all of them have loaded, so lookups
// never see a half-loaded culture. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/async_result.hpp"
#include "framework/localization/culture_info.hpp"
#include "framework/localization/localization_data_provider.hpp"
#include "framework/localization/localization_table.hpp"

namespace framework {

class Localization : public std::enable_shared_from_this<Localization> {
public:
    using CultureChangedListener = std::function<void(const CultureInfo&)>;

    static std::shared_ptr<Localization> Create();
    // The framework's current localization (one per process).
    static const std::shared_ptr<Localization>& Current();

    const CultureInfo& Culture() const { return culture_; }
    // Completes once every provider has loaded `culture` (at once when there
    // are none, or when it is already the culture). A failed reload keeps the
    // previous culture and its entries and fails the result (and logs a
    // warning). A change made while another is
    // loading supersedes it: both results complete with the later outcome.
    AsyncResultPtr<void> SetCulture(CultureInfo culture);
    // Loads the current culture's documents again (they changed on disk);
    // completes, fails and notifies as a change of culture does.
    AsyncResultPtr<void> ReloadCulture();

    // Loads the provider for the current culture; its entries join once it
    // has loaded, and the result completes then. A provider whose load fails
    // is dropped. Throws engine::ArgumentNullException for none and
    // engine::InvalidOperationException for a provider already added.
    AsyncResultPtr<void> AddDataProvider(std::shared_ptr<ILocalizationDataProvider> provider);
    bool RemoveDataProvider(const std::shared_ptr<ILocalizationDataProvider>& provider);

    // Lookups (see LocalizationTable for defaults and kinds).
    const LocalizationValue* Find(std::string_view key) const { return entries_.Find(key); }
    bool Contains(std::string_view key) const { return entries_.Contains(key); }
    std::optional<std::string> Get(std::string_view key) const { return entries_.Get(key); }
    std::string GetString(std::string_view key, std::string defaultValue = {}) const {
        return entries_.GetString(key, std::move(defaultValue));
    }
    std::int64_t GetInt(std::string_view key, std::int64_t defaultValue = 0) const {
        return entries_.GetInt(key, defaultValue);
    }
    double GetFloat(std::string_view key, double defaultValue = 0) const {
        return entries_.GetFloat(key, defaultValue);
    }
    bool GetBool(std::string_view key, bool defaultValue = false) const { return entries_.GetBool(key, defaultValue); }
    engine::Color GetColor(std::string_view key, engine::Color defaultValue = {}) const {
        return entries_.GetColor(key, defaultValue);
    }
    engine::Vector2 GetVector2(std::string_view key, engine::Vector2 defaultValue = {}) const {
        return entries_.GetVector2(key, defaultValue);
    }
    const LocalizationTable& Entries() const { return entries_; }

    // Runs after a culture change, once its entries are in place. Returns a
    // handle for RemoveCultureChangedListener.
    int AddCultureChangedListener(CultureChangedListener listener);
    void RemoveCultureChangedListener(int handle);

private:
    struct Source {
        std::shared_ptr<ILocalizationDataProvider> provider;
        LocalizationTablePtr table;
    };
    struct Reload;

    Localization() = default;
    Source* FindSource(const ILocalizationDataProvider* provider);
    void LoadCulture(const AsyncResultPtr<void>& done);
    void FinishReload(const Reload& reload);
    void Rebuild();
    void NotifyCultureChanged();

    CultureInfo culture_;
    CultureInfo shown_culture_;  // the culture of the entries in place
    std::vector<Source> sources_;
    LocalizationTable entries_;
    unsigned generation_ = 0;                    // counts culture changes; a stale load is not applied
    std::vector<AsyncResultPtr<void>> waiting_;  // results of the culture change in progress
    std::map<int, CultureChangedListener> listeners_;
    int next_listener_ = 1;
};

}  // namespace framework
