#pragma once
// Web requests of the outside services: GET a text or a picture, POST a batch of events. A request
// is started at once and answered later, on the main thread, from Poll(), which the frame loop calls
// once a frame and which never waits for the network. Only https: addresses are fetched, with the
// certificate checked, and every answer is capped in size, so a server can neither stall a frame nor
// fill the memory.
//
// Addresses of the game's endpoints are settings that must stay out of the log: the layer writes no
// log line of its own, and its error texts never quote the address or the body.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the body is for; it sets the largest body accepted.
enum class WebBodyKind { Text, Image };

struct WebRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  WebBodyKind kind = WebBodyKind::Text;
  std::string body;         // POST only
  std::string contentType;  // POST only; "application/json" when empty
  // Names the request in the state dump instead of its address ("remote-config", "analytics").
  std::string label;
  // 0: the layer's own time-outs.
  int connectTimeoutMs = 0;
  int totalTimeoutMs = 0;
};

enum class WebError {
  None,
  NotHttps,     // refused before anything was sent
  BadAddress,   // not an address at all
  Connect,      // no network, no such host, refused
  Timeout,      // connecting or the whole transfer took too long
  TooLarge,     // the body passed the cap; nothing of it is kept
  Certificate,  // the server's certificate could not be verified
  Redirect,     // too many redirects, or one to an address that is not https:
  Http,         // the server answered with a status outside 200-299
  Other,
};

struct WebResponse {
  WebError error = WebError::None;
  int status = 0;       // the HTTP status when the server answered, else 0
  std::string body;     // only for a successful answer
  std::string message;  // why it failed, in a few words; never the address or the body

  bool ok() const { return error == WebError::None; }
};

using WebCallback = std::function<void(const WebResponse&)>;
using WebRequestId = uint64_t;

class IWebRequests {
 public:
  // The largest bodies accepted, by kind.
  static constexpr size_t kMaxTextBytes = size_t(1) << 20;
  static constexpr size_t kMaxImageBytes = size_t(4) << 20;

  virtual ~IWebRequests() = default;

  // Starts the request and returns its id (1 or more). The callback runs exactly once, from a later
  // Poll(), never inside Send, unless the request is cancelled first. A refused address is answered
  // the same way (at the next Poll) with NotHttps or BadAddress.
  virtual WebRequestId Send(WebRequest request, WebCallback callback) = 0;
  // Stops the request; its callback will not run. False when the id is not in flight.
  virtual bool Cancel(WebRequestId id) = 0;
  // Main thread, once a frame: moves transfers along and runs the callbacks of the finished ones.
  virtual void Poll() = 0;
  virtual size_t InFlight() const = 0;
  virtual std::string_view ServiceName() const = 0;

  WebRequestId Get(std::string url, WebBodyKind kind, WebCallback callback, std::string label = {});
  WebRequestId Post(std::string url, std::string body, std::string contentType, WebCallback callback,
                    std::string label = {});

  static size_t MaxBytes(WebBodyKind kind) {
    return kind == WebBodyKind::Image ? kMaxImageBytes : kMaxTextBytes;
  }
  // `base` + "?" + key=value pairs joined by "&", keys and values percent-escaped; `base` alone
  // when there are no pairs.
  static std::string UrlWithQuery(std::string_view base,
                                  const std::vector<std::pair<std::string, std::string>>& query);
  // True for "https://" followed by a host (the scheme in any case), with no spaces or control
  // characters anywhere.
  static bool IsHttpsAddress(std::string_view url);
  static const char* ErrorName(WebError error);
};
