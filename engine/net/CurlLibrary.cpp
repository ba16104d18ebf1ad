#include "engine/net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

namespace {

CurlLibrary gLibrary;       // the functions, once loaded
bool gLoaded = false;       // every function was found and the library initialised
std::string gError;         // why it could not be loaded

template <typename F>
bool find(void* lib, F& fn, const char* name) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  if (!fn) gError = std::string("libcurl has no ") + name;
  return fn != nullptr;
}

// Why the library cannot be used, kept for the requests and logged once.
void fail(std::string why) {
  gError = std::move(why);
  log_error("http: " + gError + "; no request can be made");
}

void load() {
  // The runtime library of the development package the build used.
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    return fail(std::string("cannot load libcurl: ") + (why ? why : "unknown error"));
  }
  CurlLibrary& c = gLibrary;
  CURLcode (*globalInit)(long) = nullptr;
  const bool all = find(lib, globalInit, "curl_global_init") && find(lib, c.easyInit, "curl_easy_init") &&
                   find(lib, c.easySetopt, "curl_easy_setopt") && find(lib, c.easyGetinfo, "curl_easy_getinfo") &&
                   find(lib, c.easyCleanup, "curl_easy_cleanup") && find(lib, c.easyStrerror, "curl_easy_strerror") &&
                   find(lib, c.slistAppend, "curl_slist_append") && find(lib, c.slistFreeAll, "curl_slist_free_all") &&
                   find(lib, c.multiInit, "curl_multi_init") && find(lib, c.multiCleanup, "curl_multi_cleanup") &&
                   find(lib, c.multiAddHandle, "curl_multi_add_handle") &&
                   find(lib, c.multiRemoveHandle, "curl_multi_remove_handle") &&
                   find(lib, c.multiPerform, "curl_multi_perform") && find(lib, c.multiInfoRead, "curl_multi_info_read") &&
                   find(lib, c.urlNew, "curl_url") && find(lib, c.urlSet, "curl_url_set") &&
                   find(lib, c.urlGet, "curl_url_get") && find(lib, c.urlCleanup, "curl_url_cleanup") &&
                   find(lib, c.free, "curl_free");
  if (!all) return fail(gError);
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail("libcurl could not be initialised");
  gLoaded = true;  // the library stays loaded for the rest of the run
}

}  // namespace

const CurlLibrary* CurlLibrary::get() {
  static std::once_flag once;
  std::call_once(once, load);
  return gLoaded ? &gLibrary : nullptr;
}

const std::string& CurlLibrary::loadError() { return gError; }

}  // namespace engine
