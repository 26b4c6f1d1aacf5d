#pragma once
// libcurl opened with dlopen when the first web request starts. Linked
// directly, libcurl and the TLS, LDAP and RTMP libraries it brings cost every
// start-up of the host some milliseconds, though a game that only reads local
// bundles never makes a web request.
#include <curl/curl.h>

namespace engine::web {

struct CurlApi {
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_pause) easy_pause;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_global_init) global_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_strerror) multi_strerror;
    decltype(&curl_multi_timeout) multi_timeout;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The loaded library; throws InvalidOperationException when it cannot be
// loaded (the request that asked then fails with that text).
const CurlApi& Curl();

}  // namespace engine::web
