#include "engine/net/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "engine/net/CurlLibrary.h"

namespace engine {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

struct HttpClient::Transfer {
  CURL* easy = nullptr;                   // the transfer's handle
  std::shared_ptr<HttpRequest> request;   // what the caller holds
  std::string postBody;                   // kept alive while libcurl sends it
  curl_slist* headers = nullptr;          // extra request headers
  size_t maxBytes = 0;                    // B, reply limit
  bool tooLarge = false;                  // the reply went past maxBytes
  double timeout = 0;                     // s, for the error text
};

// libcurl is loaded by the first request, not here: most worlds never make one.
HttpClient::HttpClient(World&) {}

HttpClient::~HttpClient() {
  while (!transfers_.empty()) removeAt(transfers_.size() - 1);
  if (multi_) curl_->multiCleanup(static_cast<CURLM*>(multi_));
}

bool HttpClient::isWebAddress(const std::string& url) {
  const std::string l = lower(url.substr(0, 8));
  return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

std::string HttpClient::encodeForm(const Fields& fields) {
  // Percent-encoding as forms are sent: every byte but letters, digits and - . _ ~.
  static const char kHex[] = "0123456789ABCDEF";
  auto append = [](std::string& out, const std::string& text) {
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    append(out, name);
    out += '=';
    append(out, value);
  }
  return out;
}

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url, const HttpOptions& options) {
  return start(url, options, nullptr, "");
}

std::shared_ptr<HttpRequest> HttpClient::postForm(const std::string& url, const Fields& fields,
                                                  const HttpOptions& options) {
  std::string body = encodeForm(fields);
  return start(url, options, &body, "application/x-www-form-urlencoded");
}

std::shared_ptr<HttpRequest> HttpClient::post(const std::string& url, std::string body,
                                              const std::string& contentType, const HttpOptions& options) {
  return start(url, options, &body, contentType);
}

std::shared_ptr<HttpRequest> HttpClient::start(const std::string& url, const HttpOptions& options,
                                               std::string* postBody, const std::string& contentType) {
  auto req = std::make_shared<HttpRequest>();
  req->url_ = url;
  if (!isWebAddress(url)) {
    // Only web addresses are fetched; the request ends at once.
    req->done_ = true;
    req->error_ = url.empty() ? "No address" : "Not an http or https address";
    return req;
  }
  if (!curl_) curl_ = CurlLibrary::get();
  if (!curl_) {
    req->done_ = true;
    req->error_ = "No HTTP: " + CurlLibrary::loadError();
    return req;
  }
  if (!multi_) multi_ = curl_->multiInit();
  CURL* easy = multi_ ? curl_->easyInit() : nullptr;
  if (!easy) {
    req->done_ = true;
    req->error_ = "Cannot start a request";
    return req;
  }
  auto t = std::make_unique<Transfer>();
  t->easy = easy;
  t->request = req;
  t->maxBytes = options.maxReplyBytes;
  t->timeout = options.timeoutSeconds;
  curl_->easySetopt(easy, CURLOPT_URL, url.c_str());
  curl_->easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_->easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_->easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_->easySetopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, options.maxRedirects)));
  curl_->easySetopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1.0, options.timeoutSeconds * 1000)));
  curl_->easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1.0, options.timeoutSeconds * 1000)));
  curl_->easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxReplyBytes));
  curl_->easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_->easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_->easySetopt(easy, CURLOPT_USERAGENT, "RedlineRidge/" REDLINE_VERSION);
  curl_->easySetopt(easy, CURLOPT_PRIVATE, t.get());
  curl_->easySetopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
    auto* tr = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string& body = tr->request->body_;
    if (body.size() + n > tr->maxBytes) {
      tr->tooLarge = true;
      return 0;  // ends the transfer with a write error
    }
    body.append(data, n);
    return n;
  });
  curl_->easySetopt(easy, CURLOPT_WRITEDATA, t.get());
  if (postBody) {
    t->postBody = std::move(*postBody);
    curl_->easySetopt(easy, CURLOPT_POST, 1L);
    curl_->easySetopt(easy, CURLOPT_POSTFIELDS, t->postBody.c_str());
    curl_->easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
    t->headers = curl_->slistAppend(t->headers, ("Content-Type: " + contentType).c_str());
    t->headers = curl_->slistAppend(t->headers, "Expect:");
    curl_->easySetopt(easy, CURLOPT_HTTPHEADER, t->headers);
  }
  curl_->multiAddHandle(static_cast<CURLM*>(multi_), easy);
  transfers_.push_back(std::move(t));
  return req;
}

void HttpClient::finish(Transfer& t, int code) {
  HttpRequest& r = *t.request;
  r.done_ = true;
  long status = 0;
  curl_->easyGetinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.status_ = status;
  char* type = nullptr;
  if (curl_->easyGetinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.contentType_ = type;
  const size_t kb = t.maxBytes / 1024;
  switch (static_cast<CURLcode>(code)) {
    case CURLE_OK:
      if (status < 200 || status >= 300) r.error_ = "HTTP error " + std::to_string(status);
      break;
    case CURLE_COULDNT_CONNECT: r.error_ = "Cannot connect to destination host"; break;
    case CURLE_COULDNT_RESOLVE_HOST: r.error_ = "Cannot resolve destination host"; break;
    case CURLE_OPERATION_TIMEDOUT: {
      char s[32];
      std::snprintf(s, sizeof s, "%g", t.timeout);
      r.error_ = std::string("Request timed out after ") + s + " s";
      break;
    }
    case CURLE_FILESIZE_EXCEEDED: r.error_ = "Reply larger than " + std::to_string(kb) + " KB refused"; break;
    case CURLE_WRITE_ERROR:
      r.error_ = t.tooLarge ? "Reply larger than " + std::to_string(kb) + " KB refused" : "Cannot store the reply";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL: r.error_ = "Redirect to an address that is not http or https refused"; break;
    case CURLE_TOO_MANY_REDIRECTS: r.error_ = "Too many redirects"; break;
    case CURLE_GOT_NOTHING: r.error_ = "The server closed the connection without a reply"; break;
    default: r.error_ = curl_->easyStrerror(static_cast<CURLcode>(code)); break;
  }
  if (!r.error_.empty() && code != CURLE_OK) r.body_.clear();
}

void HttpClient::removeAt(size_t i) {
  Transfer& t = *transfers_[i];
  curl_->multiRemoveHandle(static_cast<CURLM*>(multi_), t.easy);
  curl_->easyCleanup(t.easy);
  curl_->slistFreeAll(t.headers);
  transfers_[i] = std::move(transfers_.back());
  transfers_.pop_back();
}

void HttpClient::poll() {
  if (transfers_.empty()) return;
  // A request whose every holder is gone is not worth finishing.
  for (size_t i = transfers_.size(); i-- > 0;)
    if (transfers_[i]->request.use_count() == 1) removeAt(i);
  if (transfers_.empty()) return;
  CURLM* m = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_->multiPerform(m, &running);
  int left = 0;
  while (CURLMsg* msg = curl_->multiInfoRead(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_->easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    const CURLcode code = msg->data.result;
    for (size_t i = 0; i < transfers_.size(); ++i)
      if (transfers_[i].get() == t) {
        finish(*t, code);
        removeAt(i);
        break;
      }
  }
}

}  // namespace engine
