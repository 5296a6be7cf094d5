#pragma once
// The web requests of the desktop game, on libcurl's multi interface: every transfer runs inside
// Poll() without waiting (names are resolved on libcurl's own resolver threads), and is stopped by
// its time-outs, by the size cap of its kind, or by the destructor, which cancels whatever is left.
#include <map>
#include <memory>
#include <string>

#include "platform/IWebRequests.h"

class ServiceRecorder;

class CurlWebRequests : public IWebRequests {
 public:
  struct Settings {
    int connectTimeoutMs = 10'000;
    int totalTimeoutMs = 30'000;
    int maxRedirects = 3;
    // Certificates to trust instead of the system's; only the tests' own server needs it.
    std::string caFile;
    std::string userAgent = "ballsort/1.0";
  };
  // web.connect_timeout_ms, web.timeout_ms, web.max_redirects, web.test_ca_file.
  static Settings SettingsFromConfig();

  CurlWebRequests();
  explicit CurlWebRequests(Settings settings);
  ~CurlWebRequests() override;
  CurlWebRequests(const CurlWebRequests&) = delete;
  CurlWebRequests& operator=(const CurlWebRequests&) = delete;

  WebRequestId Send(WebRequest request, WebCallback callback) override;
  bool Cancel(WebRequestId id) override;
  void Poll() override;
  size_t InFlight() const override { return transfers_.size() + refused_.size(); }
  std::string_view ServiceName() const override { return "curl"; }

  const Settings& settings() const { return settings_; }
  // Requests and their outcomes go into the recorder by label (never by address).
  void SetRecorder(ServiceRecorder* recorder) { recorder_ = recorder; }

 private:
  struct Transfer;
  void Finish(Transfer& t, int curlCode, WebResponse& out) const;

  Settings settings_;
  ServiceRecorder* recorder_ = nullptr;
  void* multi_ = nullptr;  // CURLM*
  WebRequestId nextId_ = 1;
  std::map<WebRequestId, std::unique_ptr<Transfer>> transfers_;
  // Requests refused before they started; answered at the next Poll, like every other.
  std::map<WebRequestId, std::pair<WebResponse, WebCallback>> refused_;
};
