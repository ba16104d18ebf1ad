#include "engine/net/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "engine/core/Quote.h"
#include "engine/net/CurlLibrary.h"

namespace engine {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Scheme, host and port of an address ("http://127.0.0.1:80"), the port
// filled in from the scheme; "" when it cannot be read.
std::string originOf(const CurlLibrary& curl, CURLU* u) {
  std::string out;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* v = nullptr;
    if (curl.urlGet(u, part, &v, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK || !v) return "";
    out += lower(v);
    out += part == CURLUPART_SCHEME ? "://" : part == CURLUPART_HOST ? ":" : "";
    curl.free(v);
  }
  return out;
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
  const CurlLibrary* curl = nullptr;      // for the header callback
  bool sendsBody = false;                 // a POST: its body must not follow a redirect to another host
  std::string address;                    // where the current hop of the request goes (follows redirects)
  long hopStatus = 0;                     // HTTP status of the reply whose headers are arriving
  std::string refusedOrigin;              // the other host a redirect was refused to, "" = none

  // Where a Location header of this hop leads, resolved against its address,
  // and the origin of that; "" when it cannot be read.
  std::string resolve(std::string_view location, std::string& origin) const {
    CURLU* u = curl->urlNew();
    std::string out;
    if (u && curl->urlSet(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
        curl->urlSet(u, CURLUPART_URL, std::string(location).c_str(), 0) == CURLUE_OK) {
      char* full = nullptr;
      if (curl->urlGet(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
        out = full;
        curl->free(full);
        origin = originOf(*curl, u);
      }
    }
    if (u) curl->urlCleanup(u);
    return out;
  }
  std::string originOfAddress() const {
    CURLU* u = curl->urlNew();
    std::string out;
    if (u && curl->urlSet(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) out = originOf(*curl, u);
    if (u) curl->urlCleanup(u);
    return out;
  }

  // One header line of a reply. A request with a body stops at a redirect
  // whose target has another scheme, host or port: nothing of it is sent
  // there. Others follow it, and the next hop's address is kept.
  bool header(std::string_view line) {
    if (line.size() > 5 && lower(std::string(line.substr(0, 5))) == "http/") {
      const size_t sp = line.find(' ');
      hopStatus = sp == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
      return true;
    }
    if (hopStatus < 300 || hopStatus >= 400 || hopStatus == 304) return true;
    if (line.size() < 9 || lower(std::string(line.substr(0, 9))) != "location:") return true;
    std::string_view value = line.substr(9);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    if (value.empty()) return true;
    std::string origin;
    const std::string next = resolve(value, origin);
    if (sendsBody && (next.empty() || origin.empty() || origin != originOfAddress())) {
      refusedOrigin = origin.empty() ? std::string(value) : origin;
      return false;  // ends the transfer before libcurl follows
    }
    if (!next.empty()) address = next;
    return true;
  }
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
  t->curl = curl_;
  t->sendsBody = postBody != nullptr;
  t->address = url;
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
  curl_->easySetopt(easy, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
    const size_t n = size * count;
    return static_cast<Transfer*>(user)->header(std::string_view(data, n)) ? n : 0;
  });
  curl_->easySetopt(easy, CURLOPT_HEADERDATA, t.get());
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
      if (!t.refusedOrigin.empty())
        r.error_ = "Redirect of a form to another host refused (" + clipText(t.refusedOrigin) + ")";
      else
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
