/*
 * Opens libcurl at run time and keeps its functions in one table of pointers for the whole
 * process. The first call does the loading and later calls reuse the outcome, be it the table or
 * an error text. Callers therefore get either a fully bound table or an exception.
 */
#include "engine/web/curl_api.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <type_traits>

#include "engine/exceptions.hpp"

namespace engine::web {

namespace {

struct Loaded {
    CurlApi api{};
    std::string error;
};

Loaded Load() {
    Loaded out;
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        out.error = std::string("cannot load libcurl: ") + (why ? why : "unknown error");
        return out;
    }
    auto bind = [&](auto& slot, const char* name) {
        // decltype of the slot is a reference, which has to be stripped before dlsym's void
        // pointer can be cast to the function pointer type.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
        // Only the first absent function is named; later ones do not overwrite the text.
        if (!slot && out.error.empty()) out.error = std::string("libcurl lacks ") + name;
    };
    bind(out.api.easy_cleanup, "curl_easy_cleanup");
    bind(out.api.easy_getinfo, "curl_easy_getinfo");
    bind(out.api.easy_init, "curl_easy_init");
    bind(out.api.easy_pause, "curl_easy_pause");
    bind(out.api.easy_setopt, "curl_easy_setopt");
    bind(out.api.easy_strerror, "curl_easy_strerror");
    bind(out.api.global_init, "curl_global_init");
    bind(out.api.multi_add_handle, "curl_multi_add_handle");
    bind(out.api.multi_cleanup, "curl_multi_cleanup");
    bind(out.api.multi_info_read, "curl_multi_info_read");
    bind(out.api.multi_init, "curl_multi_init");
    bind(out.api.multi_perform, "curl_multi_perform");
    bind(out.api.multi_poll, "curl_multi_poll");
    bind(out.api.multi_remove_handle, "curl_multi_remove_handle");
    bind(out.api.multi_strerror, "curl_multi_strerror");
    bind(out.api.multi_timeout, "curl_multi_timeout");
    bind(out.api.multi_wakeup, "curl_multi_wakeup");
    bind(out.api.slist_append, "curl_slist_append");
    bind(out.api.slist_free_all, "curl_slist_free_all");
    return out;
}

}  // namespace

const CurlApi& Curl() {
    // Loaded once, on whichever thread asks first; never unloaded.
    static const Loaded loaded = Load();
    // Thrown here and not in Load, because a static whose initialiser throws is initialised again
    // on the next call, which would repeat the dlopen.
    if (!loaded.error.empty()) throw InvalidOperationException(loaded.error);
    return loaded.api;
}

}  // namespace engine::web
