// libcurl is loaded when it is first used, not when the program starts: it and the libraries it
// pulls in (TLS, HTTP/2, IDN, Kerberos, LDAP, SSH, ...) would otherwise be mapped and relocated
// before the window can open. These definitions of the libcurl functions this program calls stand
// in for the library's own: the first call of any of them opens libcurl.so.4 and every call goes
// on to the library's function. The application starts that first call on a thread of its own.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <string>

namespace {

// The library is opened by its major-version name, so only a libcurl 4 library can supply the
// functions these prototypes declare.
constexpr const char* LIBRARY = "libcurl.so.4";

// Holds one pointer per wrapped function, typed with decltype of the curl.h declaration so each
// call has the header's signature. loaded is true only when the library opened and all 26 symbols
// were found.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_easy_pause) easy_pause = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    bool loaded = false;
};

// dlsym returns void*, which is cast to the exact pointer type. The result is false when the
// symbol is absent.
template <class F>
bool find(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
}

CurlLibrary open_library() {
    CurlLibrary lib;
    // RTLD_NOW makes a missing dependency fail the dlopen itself rather than a later call.
    // RTLD_LOCAL keeps libcurl's symbols out of the global scope used for libraries loaded
    // afterwards.
    void* handle = ::dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // If the open fails, loaded stays false and every wrapper below answers with its failure
    // value.
    if (!handle) return lib;
    // The && chain stops at the first missing symbol and leaves later pointers null. A library
    // lacking any one of the 26 is treated as absent.
    lib.loaded = find(handle, "curl_global_init", lib.global_init) &&
                 find(handle, "curl_easy_init", lib.easy_init) &&
                 find(handle, "curl_easy_setopt", lib.easy_setopt) &&
                 find(handle, "curl_easy_perform", lib.easy_perform) &&
                 find(handle, "curl_easy_getinfo", lib.easy_getinfo) &&
                 find(handle, "curl_easy_cleanup", lib.easy_cleanup) &&
                 find(handle, "curl_easy_strerror", lib.easy_strerror) &&
                 find(handle, "curl_share_init", lib.share_init) &&
                 find(handle, "curl_share_setopt", lib.share_setopt) &&
                 find(handle, "curl_share_cleanup", lib.share_cleanup) &&
                 find(handle, "curl_slist_append", lib.slist_append) &&
                 find(handle, "curl_slist_free_all", lib.slist_free_all) &&
                 find(handle, "curl_url", lib.url) && find(handle, "curl_url_get", lib.url_get) &&
                 find(handle, "curl_url_set", lib.url_set) &&
                 find(handle, "curl_url_cleanup", lib.url_cleanup) &&
                 find(handle, "curl_free", lib.free) &&
                 find(handle, "curl_easy_pause", lib.easy_pause) &&
                 find(handle, "curl_multi_init", lib.multi_init) &&
                 find(handle, "curl_multi_cleanup", lib.multi_cleanup) &&
                 find(handle, "curl_multi_add_handle", lib.multi_add_handle) &&
                 find(handle, "curl_multi_remove_handle", lib.multi_remove_handle) &&
                 find(handle, "curl_multi_perform", lib.multi_perform) &&
                 find(handle, "curl_multi_poll", lib.multi_poll) &&
                 find(handle, "curl_multi_wakeup", lib.multi_wakeup) &&
                 find(handle, "curl_multi_info_read", lib.multi_info_read);
    return lib;
}

// Opened once, by whichever thread calls first; never closed.
const CurlLibrary& curl() {
    // A function-local static is initialised once even when threads race on the first call, so
    // only one dlopen runs. A failed load is cached too and never retried.
    static const CurlLibrary library = open_library();
    return library;
}

}  // namespace

extern "C" {

// Each wrapper forwards the call when the library is loaded. Otherwise it returns an error value
// of its own result type, so callers take their usual libcurl failure path.
CURLcode curl_global_init(long flags) {
    return curl().loaded ? curl().global_init(flags) : CURLE_FAILED_INIT;
}

// A null handle is what a real curl_easy_init returns on failure, so the checks for it also catch
// a missing library.
CURL* curl_easy_init() { return curl().loaded ? curl().easy_init() : nullptr; }

// Each option takes one argument, whose type its number's range tells.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    if (!curl().loaded) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    // curl.h numbers options in ranges by argument type: long below CURLOPTTYPE_OBJECTPOINT, then
    // pointers including function pointers, then curl_off_t from CURLOPTTYPE_OFF_T, then blobs.
    // CURLOPT_HTTPGET is therefore read as a long and CURLOPT_WRITEFUNCTION as a void*.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = curl().easy_setopt(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_OFF_T)
        result = curl().easy_setopt(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_BLOB)
        result = curl().easy_setopt(handle, option, va_arg(args, curl_off_t));
    else
        result = curl().easy_setopt(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLcode curl_easy_perform(CURL* handle) {
    return curl().loaded ? curl().easy_perform(handle) : CURLE_FAILED_INIT;
}

// Every query writes through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!curl().loaded) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    // Only the first variadic argument is read. Each query takes one output pointer, so forwarding
    // it as void* passes libcurl the address it writes through.
    void* out = va_arg(args, void*);
    va_end(args);
    return curl().easy_getinfo(handle, info, out);
}

void curl_easy_cleanup(CURL* handle) {
    if (curl().loaded) curl().easy_cleanup(handle);
}

const char* curl_easy_strerror(CURLcode code) {
    // A string result cannot carry an error code, so a fixed text is returned instead. Any message
    // built from it then says that the library did not load.
    return curl().loaded ? curl().easy_strerror(code) : "libcurl.so.4 could not be loaded";
}

CURLSH* curl_share_init() { return curl().loaded ? curl().share_init() : nullptr; }

// Sharing and unsharing name the data by an enumerator (passed as an int); the other options
// take a pointer.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    if (!curl().loaded) return CURLSHE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLSHcode result;
    // SHARE and UNSHARE take a curl_lock_data enumerator, which variadic passing promotes to int.
    // The remaining options (lock functions, user data) are read as pointers.
    if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE)
        result = curl().share_setopt(share, option, va_arg(args, int));
    else
        result = curl().share_setopt(share, option, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
    // Without the library no share handle can exist, so cleanup reports an invalid handle.
    return curl().loaded ? curl().share_cleanup(share) : CURLSHE_INVALID;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return curl().loaded ? curl().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (curl().loaded) curl().slist_free_all(list);
}

CURLU* curl_url() { return curl().loaded ? curl().url() : nullptr; }

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** out, unsigned int flags) {
    // Without the library, both URL functions answer CURLUE_OUT_OF_MEMORY.
    return curl().loaded ? curl().url_get(url, part, out, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
    return curl().loaded ? curl().url_set(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_url_cleanup(CURLU* url) {
    if (curl().loaded) curl().url_cleanup(url);
}

// Strings that libcurl allocated must be freed by libcurl's own allocator. Without the library no
// such string can exist, so there is nothing to free.
void curl_free(void* p) {
    if (curl().loaded) curl().free(p);
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
    return curl().loaded ? curl().easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
}

// The multi functions answer CURLM_BAD_HANDLE, matching the null that curl_multi_init returns when
// the library is missing.
CURLM* curl_multi_init() { return curl().loaded ? curl().multi_init() : nullptr; }

CURLMcode curl_multi_cleanup(CURLM* multi) {
    return curl().loaded ? curl().multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    return curl().loaded ? curl().multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    return curl().loaded ? curl().multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return curl().loaded ? curl().multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra_fds[], unsigned int extra_nfds,
                          int timeout_ms, int* ret) {
    return curl().loaded ? curl().multi_poll(multi, extra_fds, extra_nfds, timeout_ms, ret)
                         : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    return curl().loaded ? curl().multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

// A null message is libcurl's usual signal that the queue is empty, so polling loops end normally.
CURLMsg* curl_multi_info_read(CURLM* multi, int* msgs_in_queue) {
    return curl().loaded ? curl().multi_info_read(multi, msgs_in_queue) : nullptr;
}

}  // extern "C"
