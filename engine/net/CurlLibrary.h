// libcurl, loaded when the first request needs it. Most runs make no request
// at all (a level, a test ground, every headless ride), and linking the
// library with its TLS, Kerberos and LDAP dependencies cost each start-up of
// the game about six milliseconds of loading and symbol binding.
#pragma once

#include <curl/curl.h>

#include <string>

namespace engine {

// The functions of libcurl the HTTP client uses, looked up once.
struct CurlLibrary {
  // The library, loaded and initialised on the first call; nullptr when it
  // cannot be (the reason is in loadError(), and is logged once).
  static const CurlLibrary* get();
  static const std::string& loadError();

  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;
  CURLM* (*multiInit)() = nullptr;
  CURLMcode (*multiCleanup)(CURLM*) = nullptr;
  CURLMcode (*multiAddHandle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multiRemoveHandle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multiPerform)(CURLM*, int*) = nullptr;
  CURLMsg* (*multiInfoRead)(CURLM*, int*) = nullptr;
  CURLU* (*urlNew)() = nullptr;
  CURLUcode (*urlSet)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
  CURLUcode (*urlGet)(const CURLU*, CURLUPart, char**, unsigned int) = nullptr;
  void (*urlCleanup)(CURLU*) = nullptr;
  void (*free)(void*) = nullptr;
};

}  // namespace engine
