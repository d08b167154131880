#pragma once

#include <curl/curl.h>

#include <memory>

namespace vantrel::net {

// Initialises libcurl once for the process, however many threads arrive together.
void EnsureCurlGlobal();

struct EasyCloser {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistCloser {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The one holder of a libcurl easy handle and of a header list: each is
// released by its owner, on every path.
using EasyHandle = std::unique_ptr<CURL, EasyCloser>;
using HeaderList = std::unique_ptr<curl_slist, SlistCloser>;

// A fresh easy handle, libcurl initialised first; empty when libcurl has no memory.
inline EasyHandle NewEasyHandle() {
  EnsureCurlGlobal();
  return EasyHandle(curl_easy_init());
}

}  // namespace vantrel::net
