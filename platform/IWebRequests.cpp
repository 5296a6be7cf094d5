/*
 * Gives the web layer the parts that do not depend on how a transfer is made. Get and Post fill in
 * a WebRequest and pass it to the virtual Send, so both follow whatever rules the implementation
 * applies there. The static helpers build query addresses, check for https: and name errors, and
 * keep no state.
 */
#include "platform/IWebRequests.h"

#include <curl/curl.h>

#include <cctype>

WebRequestId IWebRequests::Get(std::string url, WebBodyKind kind, WebCallback callback, std::string label) {
  WebRequest request;
  request.url = std::move(url);
  request.kind = kind;
  request.label = std::move(label);
  return Send(std::move(request), std::move(callback));
}

WebRequestId IWebRequests::Post(std::string url, std::string body, std::string contentType,
                                WebCallback callback, std::string label) {
  WebRequest request;
  request.method = WebRequest::Method::Post;
  request.url = std::move(url);
  request.body = std::move(body);
  request.contentType = std::move(contentType);
  request.label = std::move(label);
  return Send(std::move(request), std::move(callback));
}

namespace {
std::string Escape(const std::string& text) {
  // curl_easy_escape needs no handle; it escapes everything but letters, digits and "-._~".
  char* escaped = curl_easy_escape(nullptr, text.data(), int(text.size()));
  // curl returns null when it fails, and a std::string must not be built from null.
  if (!escaped) return {};
  std::string out(escaped);
  // The text belongs to curl's allocator, so it goes back through curl_free, after the copy is
  // made.
  curl_free(escaped);
  return out;
}
}  // namespace

std::string IWebRequests::UrlWithQuery(std::string_view base,
                                       const std::vector<std::pair<std::string, std::string>>& query) {
  std::string url(base);
  // A base that already has a query is continued: "p?a=1" with the pair b, "x y" becomes
  // "p?a=1&b=x%20y", while plain "p" becomes "p?b=x%20y".
  char separator = url.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [key, value] : query) {
    url += separator;
    url += Escape(key);
    url += '=';
    url += Escape(value);
    separator = '&';
  }
  return url;
}

bool IWebRequests::IsHttpsAddress(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  // Refuses the bare scheme too, which keeps the later read of the first host character inside the
  // text.
  if (url.size() <= kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses the space, the control characters and DEL; bytes from 0x80 up pass.
    if (u <= 0x20 || u == 0x7f) return false;
  }
  // A host must follow: not empty, not starting with a path, query or fragment.
  const char first = url[kScheme.size()];
  return first != '/' && first != '?' && first != '#' && first != '@' && first != ':';
}

const char* IWebRequests::ErrorName(WebError error) {
  switch (error) {
    case WebError::None:
      return "none";
    case WebError::NotHttps:
      return "not-https";
    case WebError::BadAddress:
      return "bad-address";
    case WebError::Connect:
      return "connect";
    case WebError::Timeout:
      return "timeout";
    case WebError::TooLarge:
      return "too-large";
    case WebError::Certificate:
      return "certificate";
    case WebError::Redirect:
      return "redirect";
    case WebError::Http:
      return "http";
    case WebError::Other:
      break;
  }
  return "other";
}
