// HTTP requests on libcurl's multi interface, driven from the frame loop.
//
// The client is a world system: every frame's end it lets libcurl move every
// transfer on as far as it can without waiting, and marks the finished ones.
// Nothing waits on the network: a component starts a request and awaits it in
// a timed sequence (see untilDone below).
//
// Every request has a time limit and a reply size limit; only http and https
// addresses are fetched, and a redirect is followed only to http or https (a
// redirect to file: or any other scheme fails the request). A request that
// sends a body (a form with the API key, a batch of usage events) follows a
// redirect only on its own origin: one whose target differs in scheme, host
// or port fails the request ("Redirect of a form to another host refused")
// before anything is sent there, whatever the code (301, 302, 303, 307, 308).
// A GET, which carries nothing but its address, follows it. A request nobody
// holds any more (its sequence ended with its owner) is cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Sequence.h"
#include "engine/core/World.h"

namespace engine {

struct CurlLibrary;

struct HttpOptions {
  double timeoutSeconds = 10;             // s, the whole request from connecting to the last byte; > 0
  size_t maxReplyBytes = 1024 * 1024;     // B, a longer reply fails the request
  int maxRedirects = 5;                   // redirects followed, each to http or https only (a POST's on its own host only)
};

// One request and, once done, its outcome. Read on the frame thread only.
class HttpRequest {
 public:
  const std::string& url() const { return url_; }
  // Finished, with a reply or an error.
  bool isDone() const { return done_; }
  // Finished with a reply of status 2xx.
  bool succeeded() const { return done_ && error_.empty(); }
  // Why it failed ("" while running or on success).
  const std::string& error() const { return error_; }
  long status() const { return status_; }           // HTTP status of the last reply, 0 without one
  const std::string& text() const { return body_; } // the reply's body
  const std::string& contentType() const { return contentType_; }

 private:
  friend class HttpClient;
  std::string url_;          // address asked for
  bool done_ = false;        // finished
  std::string error_;        // failure text, "" on success
  long status_ = 0;          // HTTP status
  std::string body_;         // reply bytes received
  std::string contentType_;  // the reply's Content-Type
};

// What a timed sequence awaits for a request. Keep it in a named variable
// (`auto done = untilDone(r.get()); co_await done;`): the caller holds the
// request alive meanwhile, and no temporary lives across the suspension.
inline WaitAwaiter untilDone(const HttpRequest* request) {
  return until([request] { return request->isDone(); });
}

class HttpClient : public WorldSystem {
 public:
  explicit HttpClient(World& world);
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  using Fields = std::vector<std::pair<std::string, std::string>>;

  // A GET request.
  std::shared_ptr<HttpRequest> get(const std::string& url, const HttpOptions& options = {});
  // An HTML-form POST; names and values are percent-encoded.
  std::shared_ptr<HttpRequest> postForm(const std::string& url, const Fields& fields,
                                        const HttpOptions& options = {});
  // A POST of `body` as it is, with this Content-Type.
  std::shared_ptr<HttpRequest> post(const std::string& url, std::string body, const std::string& contentType,
                                    const HttpOptions& options = {});

  // Moves every transfer on without waiting and finishes those that ended.
  // The world calls it at each frame's end; tests and benches may call it too.
  void poll();
  // Requests started and not yet finished.
  size_t activeCount() const { return transfers_.size(); }
  // The form body postForm sends for these fields ("a=1&b=x%20y").
  static std::string encodeForm(const Fields& fields);
  // http:// or https:// (any letter case).
  static bool isWebAddress(const std::string& url);

  void endFrame() override { poll(); }

 private:
  struct Transfer;
  std::shared_ptr<HttpRequest> start(const std::string& url, const HttpOptions& options, std::string* postBody,
                                     const std::string& contentType);
  void finish(Transfer& t, int curlCode);
  void removeAt(size_t i);

  const CurlLibrary* curl_ = nullptr;          // libcurl, once the first request loaded it
  void* multi_ = nullptr;                             // CURLM*, made by the first request
  std::vector<std::unique_ptr<Transfer>> transfers_;  // running requests
};

}  // namespace engine
