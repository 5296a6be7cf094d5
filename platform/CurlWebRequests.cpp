/*
 * Starts each request as a libcurl easy handle on one shared multi handle and moves them on only
 * when Poll is called. Send hands out an id and either sets up a transfer or stores a ready
 * refusal. Poll collects both kinds, lets Finish turn libcurl's result into a response, and runs
 * the callbacks after its own maps are up to date. No callback runs inside Send or Cancel.
 */
#include "platform/CurlWebRequests.h"

#include <curl/curl.h>

#include <mutex>
#include <vector>

#include "platform/PlatformConfig.h"
#include "platform/ServiceRecorder.h"

namespace {

void GlobalInit() {
  // curl_global_init is not thread-safe; the first service made does it once for the program.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int Setting(const char* key, int fallback) {
  return PlatformConfig::HasKey(key) ? PlatformConfig::GetInt(key, fallback) : fallback;
}

}  // namespace

// libcurl holds this object's raw address for writing and for Poll's lookup, so it must not move
// while the transfer runs; the map keeps it behind a unique_ptr for that. The easy handle has to
// leave the multi handle before the object is destroyed.
struct CurlWebRequests::Transfer {
  WebRequestId id = 0;
  CURL* easy = nullptr;
  WebRequest request;
  WebCallback callback;
  std::string body;
  size_t cap = 0;
  bool tooLarge = false;
  curl_slist* headers = nullptr;

  ~Transfer() {
    // The handle goes first because it still points to the header list.
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }

  static size_t Write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    // A body of exactly the cap passes: with a cap of 1024 and 1000 bytes held, 24 more are kept
    // and 25 abort the transfer.
    if (t->body.size() + n > t->cap) {
      // Returning less than was given aborts the transfer; nothing of the body is kept.
      t->tooLarge = true;
      t->body.clear();
      t->body.shrink_to_fit();
      return 0;
    }
    t->body.append(data, n);
    return n;
  }
};

CurlWebRequests::Settings CurlWebRequests::SettingsFromConfig() {
  Settings s;
  s.connectTimeoutMs = Setting("web.connect_timeout_ms", s.connectTimeoutMs);
  s.totalTimeoutMs = Setting("web.timeout_ms", s.totalTimeoutMs);
  s.maxRedirects = Setting("web.max_redirects", s.maxRedirects);
  if (PlatformConfig::HasKey("web.test_ca_file"))
    s.caFile = PlatformConfig::GetString("web.test_ca_file", "");
  // A time-out of 0 would not mean "at once" to libcurl: for the total time it means no limit.
  // Zero and negative settings therefore go back to the defaults.
  if (s.connectTimeoutMs <= 0) s.connectTimeoutMs = Settings{}.connectTimeoutMs;
  if (s.totalTimeoutMs <= 0) s.totalTimeoutMs = Settings{}.totalTimeoutMs;
  // libcurl reads -1 as unlimited redirects, so negative values become 0, which makes Send turn
  // following off.
  if (s.maxRedirects < 0) s.maxRedirects = 0;
  return s;
}

CurlWebRequests::CurlWebRequests() : CurlWebRequests(Settings{}) {}

CurlWebRequests::CurlWebRequests(Settings settings) : settings_(std::move(settings)) {
  GlobalInit();
  multi_ = curl_multi_init();
}

CurlWebRequests::~CurlWebRequests() {
  auto* multi = static_cast<CURLM*>(multi_);
  // Each easy handle must leave the multi handle before clear() destroys it, and the multi handle
  // is cleaned up last.
  for (auto& [id, t] : transfers_) curl_multi_remove_handle(multi, t->easy);
  transfers_.clear();  // callbacks of cancelled requests never run
  curl_multi_cleanup(multi);
}

WebRequestId CurlWebRequests::Send(WebRequest request, WebCallback callback) {
  const WebRequestId id = nextId_++;
  if (recorder_)
    recorder_->Record("web", request.method == WebRequest::Method::Post ? "POST" : "GET",
                      {{"id", id}, {"label", request.label}});
  // Stores the failure under the id already given out, so the caller gets a normal id and learns
  // of the refusal through Poll.
  auto refuse = [&](WebError error, const char* why) {
    WebResponse r;
    r.error = error;
    r.message = why;
    refused_.emplace(id, std::make_pair(std::move(r), std::move(callback)));
    return id;
  };
  if (!IsHttpsAddress(request.url)) {
    // Of the addresses turned away, one with "://" in it, such as an http: one, gives NotHttps; a
    // bare word gives BadAddress.
    const bool looksLikeAddress = request.url.find("://") != std::string::npos;
    return looksLikeAddress ? refuse(WebError::NotHttps, "only https: addresses are fetched")
                            : refuse(WebError::BadAddress, "not a web address");
  }

  auto t = std::make_unique<Transfer>();
  t->id = id;
  t->cap = MaxBytes(request.kind);
  t->easy = curl_easy_init();
  if (!t->easy || !multi_) return refuse(WebError::Other, "the web layer could not start a transfer");
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // With following off, a 302 is an ordinary finished answer, and Finish reports it as Http, not
  // as Redirect.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, settings_.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(settings_.maxRedirects));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, settings_.caFile.c_str());
  // A request's own time-out wins when it is positive; 0 or less means the setting.
  curl_easy_setopt(
      e, CURLOPT_CONNECTTIMEOUT_MS,
      long(request.connectTimeoutMs > 0 ? request.connectTimeoutMs : settings_.connectTimeoutMs));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                   long(request.totalTimeoutMs > 0 ? request.totalTimeoutMs : settings_.totalTimeoutMs));
  // A declared length over the cap stops the transfer before the body comes; the write callback
  // catches bodies that do not declare it (and counts what decompression makes of them).
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t->cap));
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  // Lets Poll get from a finished easy handle back to its Transfer.
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  if (request.method == WebRequest::Method::Post) {
    const std::string type = request.contentType.empty() ? "application/json" : request.contentType;
    // libcurl does not copy this list, so the Transfer owns it for as long as the handle lives.
    t->headers = curl_slist_append(t->headers, ("Content-Type: " + type).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    // The size must be set before the body: libcurl copies at the next call and would otherwise
    // stop at the first zero byte.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  }
  t->request = std::move(request);
  t->callback = std::move(callback);
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK)
    return refuse(WebError::Other, "the web layer could not start a transfer");
  transfers_.emplace(id, std::move(t));
  return id;
}

bool CurlWebRequests::Cancel(WebRequestId id) {
  // Ids come from one counter, so an id is in one of the two maps at most. False means it is
  // unknown or Poll has already taken its answer out.
  if (refused_.erase(id) != 0) return true;
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return false;
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
  transfers_.erase(it);
  return true;
}

// Fills in the status, which stays 0 when no response arrived, then either the body or an error
// with a message. The body is handed over only for a 2xx answer.
void CurlWebRequests::Finish(Transfer& t, int curlCode, WebResponse& out) const {
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  out.status = int(status);
  const auto code = CURLcode(curlCode);
  // Tested before the code, because a transfer aborted by Write ends with a general write error
  // that would otherwise come out as Other.
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    out.error = WebError::TooLarge;
    out.message = "the answer is larger than " + std::to_string(t.cap / 1024) + " KB";
    return;
  }
  switch (code) {
    case CURLE_OK:
      // CURLE_OK only says the transfer completed; a 404 also arrives here, and its body is
      // dropped.
      if (status < 200 || status > 299) {
        out.error = WebError::Http;
        out.message = "the server answered " + std::to_string(status);
        return;
      }
      out.body = std::move(t.body);
      return;
    case CURLE_OPERATION_TIMEDOUT:
      out.error = WebError::Timeout;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
      out.error = WebError::Connect;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      out.error = WebError::Certificate;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:  // the first address was checked, so this is where a redirect led
      out.error = WebError::Redirect;
      break;
    default:
      out.error = WebError::Other;
      break;
  }
  // libcurl's own error text can name the host; its text for the code does not.
  out.message = curl_easy_strerror(code);
}

void CurlWebRequests::Poll() {
  std::vector<std::pair<WebResponse, WebCallback>> done;
  // Map order is id order, so refusals are answered in the order they were sent, ahead of finished
  // transfers.
  for (auto& [id, answer] : refused_) done.push_back(std::move(answer));
  refused_.clear();

  auto* multi = static_cast<CURLM*>(multi_);
  if (multi && !transfers_.empty()) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      // Read now, because the message is no longer valid once its handle is removed.
      const CURLcode code = msg->data.result;
      curl_multi_remove_handle(multi, msg->easy_handle);
      if (!t) continue;
      WebResponse response;
      Finish(*t, code, response);
      if (recorder_)
        recorder_->Record("web", "answer",
                          {{"id", t->id},
                           {"label", t->request.label},
                           {"status", response.status},
                           {"error", ErrorName(response.error)},
                           {"bytes", response.body.size()}});
      auto it = transfers_.find(t->id);
      // The callback is moved out before the erase below, which destroys the Transfer that t
      // points to.
      done.emplace_back(std::move(response), std::move(t->callback));
      if (it != transfers_.end()) transfers_.erase(it);
    }
  }
  // Callbacks last: they may start or cancel requests of their own.
  for (auto& [response, callback] : done)
    if (callback) callback(response);
}
