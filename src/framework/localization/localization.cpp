/*
 * Keeps one table per data provider and merges them into the entries in use. A culture change
 * starts a load from each provider, and only when the last load ends does FinishReload adopt the
 * tables, rebuild, complete the waiting results and call the listeners. Each reload raises
 * generation_, so of overlapping ones only the newest takes effect. culture_ is the culture asked
 * for, shown_culture_ the last one loaded in full.
 */
#include "framework/localization/localization.hpp"

#include <algorithm>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"

namespace framework {

// The loads of one culture change.
struct Localization::Reload {
    unsigned generation = 0;
    size_t remaining = 0;
    std::exception_ptr error;
    std::vector<std::pair<std::shared_ptr<ILocalizationDataProvider>, LocalizationTablePtr>> tables;
};

namespace {

// A provider that throws instead of failing its result still fails it.
AsyncResultPtr<LocalizationTablePtr> StartLoad(ILocalizationDataProvider& provider, const CultureInfo& culture) {
    try {
        return provider.Load(culture);
    } catch (...) {
        auto r = MakeResult<LocalizationTablePtr>();
        r->SetException(std::current_exception());
        return r;
    }
}

}  // namespace

std::shared_ptr<Localization> Localization::Create() { return std::shared_ptr<Localization>(new Localization()); }

const std::shared_ptr<Localization>& Localization::Current() {
    static const std::shared_ptr<Localization> current = Create();
    return current;
}

Localization::Source* Localization::FindSource(const ILocalizationDataProvider* provider) {
    auto it =
        std::find_if(sources_.begin(), sources_.end(), [&](const Source& s) { return s.provider.get() == provider; });
    return it == sources_.end() ? nullptr : &*it;
}

AsyncResultPtr<void> Localization::SetCulture(CultureInfo culture) {
    auto done = MakeResult<void>();
    // Already the culture asked for: while a reload is running the caller waits for its end, else
    // the result completes at once.
    if (culture == culture_) {
        if (waiting_.empty())
            done->SetResult();
        else
            waiting_.push_back(done);
        return done;
    }
    culture_ = std::move(culture);
    LoadCulture(done);
    return done;
}

AsyncResultPtr<void> Localization::ReloadCulture() {
    auto done = MakeResult<void>();
    LoadCulture(done);
    return done;
}

void Localization::LoadCulture(const AsyncResultPtr<void>& done) {
    waiting_.push_back(done);
    auto reload = std::make_shared<Reload>();
    reload->generation = ++generation_;
    reload->remaining = sources_.size();
    // Without sources no callback would count remaining down, and the waiters would never
    // complete.
    if (sources_.empty()) {
        FinishReload(*reload);
        return;
    }
    // The callbacks hold this object weakly, so a pending load does not keep it alive; the Reload
    // is shared among them and lives as long as they need it.
    std::weak_ptr<Localization> weak = weak_from_this();
    auto providers = sources_;  // a load finishing at once may change sources_
    for (auto& source : providers) {
        auto loaded = StartLoad(*source.provider, culture_);
        loaded->OnCallback([weak, reload, provider = source.provider](AsyncResult<LocalizationTablePtr>& r) {
            if (auto e = r.Exception()) {
                // The first error is kept, but the count still runs down, so a failed reload also
                // ends after its last load.
                if (!reload->error) reload->error = e;
            } else {
                reload->tables.emplace_back(provider, r.Result());
            }
            if (--reload->remaining == 0)
                if (auto self = weak.lock()) self->FinishReload(*reload);
        });
    }
}

void Localization::FinishReload(const Reload& reload) {
    if (reload.generation != generation_) return;  // a later change took over; its end completes the waiters
    // Taken out first, since completing a waiter may run code that starts another reload and adds
    // to waiting_.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    if (reload.error) {
        engine::Debug::LogWarning("Localization: cannot load the culture \"" + culture_.Name() + "\"; \"" +
                                  shown_culture_.Name() + "\" stays: " + engine::DescribeException(reload.error));
        // Tables that did load are dropped. culture_ goes back so that asking for the failed
        // culture again starts a new load instead of returning early.
        culture_ = shown_culture_;
        for (auto& w : waiting) w->TrySetException(reload.error);
        return;
    }
    // Sources are looked up again, as a provider may have been removed while it was loading.
    for (const auto& [provider, table] : reload.tables)
        if (auto* s = FindSource(provider.get())) s->table = table;
    shown_culture_ = culture_;
    Rebuild();
    for (auto& w : waiting) w->TrySetResult();
    NotifyCultureChanged();
}

AsyncResultPtr<void> Localization::AddDataProvider(std::shared_ptr<ILocalizationDataProvider> provider) {
    if (!provider) throw engine::ArgumentNullException("provider");
    if (FindSource(provider.get()))
        throw engine::InvalidOperationException("The data provider has already been added.");
    sources_.push_back(Source{provider, nullptr});
    auto done = MakeResult<void>();
    std::weak_ptr<Localization> weak = weak_from_this();
    // Tells the callback whether a reload has started meanwhile, in which case this load's table
    // is out of date and is not stored.
    unsigned generation = generation_;
    auto loaded = StartLoad(*provider, culture_);
    loaded->OnCallback([weak, generation, provider, done](AsyncResult<LocalizationTablePtr>& r) {
        auto self = weak.lock();
        if (auto e = r.Exception()) {
            // A provider whose first load fails is taken out again, so the caller can add it anew.
            if (self) std::erase_if(self->sources_, [&](const Source& s) { return s.provider == provider; });
            done->TrySetException(e);
            return;
        }
        // After a culture change the reload brings this provider's entries.
        if (self && generation == self->generation_)
            if (auto* s = self->FindSource(provider.get())) {
                s->table = r.Result();
                self->Rebuild();
            }
        done->TrySetResult();
    });
    return done;
}

bool Localization::RemoveDataProvider(const std::shared_ptr<ILocalizationDataProvider>& provider) {
    auto n = std::erase_if(sources_, [&](const Source& s) { return s.provider == provider; });
    if (n) Rebuild();
    return n != 0;
}

void Localization::Rebuild() {
    LocalizationTable merged;
    // Tables merge in the order the providers were added; one still on its first load has none and
    // is skipped.
    for (const auto& s : sources_)
        if (s.table) merged.Merge(*s.table);
    entries_ = std::move(merged);
}

int Localization::AddCultureChangedListener(CultureChangedListener listener) {
    int handle = next_listener_++;
    listeners_.emplace(handle, std::move(listener));
    return handle;
}

void Localization::RemoveCultureChangedListener(int handle) { listeners_.erase(handle); }

void Localization::NotifyCultureChanged() {
    auto listeners = listeners_;  // a listener may add or remove listeners
    // The count test skips a listener that an earlier one removed during this round; one added
    // meanwhile is not in the copy and is first called at the next change.
    for (auto& [handle, listener] : listeners)
        if (listeners_.count(handle)) listener(culture_);
}

}  // namespace framework
