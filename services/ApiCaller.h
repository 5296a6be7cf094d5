#pragma once
// The promotions service's client: one GET at a time to its endpoint, with the query built from the
// parameters in their order (keys and values escaped), the JSON answer read into a record of the
// requested type. The answer comes on the main thread, from the web layer's poll; a caller that is
// destroyed first cancels its request and is never called back.
//
// A failed request (no network, a time-out, a status outside 2xx, a body that is too big, not JSON
// or not of the record's shape) is written once as "WWW Error: <why>" (never the address or the
// body) until the next answer that works, and the callback hears false with no record.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "platform/IWebRequests.h"

class ApiCaller : public engine::ComponentT<ApiCaller> {
 public:
  // Parameters in the order they go into the query.
  using Parameters = std::vector<std::pair<std::string, std::string>>;
  template <class R>
  using WebServiceCallback = std::function<void(bool succes, const R* result)>;

  std::string basicURL;
  // Names the requests in the services dump instead of the address.
  std::string label = "promotions";

  // A new scene object "ApiCaller" with a caller for `url`.
  static ApiCaller* Create(const std::string& url, const std::string& label);

  // R has a default constructor and `bool Read(const nlohmann::json&, std::string& why)`.
  template <class R>
  void CallApiWithResultType(const Parameters& parameters, WebServiceCallback<R> callback) {
    Send(parameters, [callback = std::move(callback)](const nlohmann::json* body, std::string& why) {
      if (!body) {
        callback(false, nullptr);
        return true;
      }
      R resultObject;
      if (!resultObject.Read(*body, why)) {
        callback(false, nullptr);
        return false;
      }
      callback(true, &resultObject);
      return true;
    });
  }

  // The address of a request: basicURL alone when there are no parameters.
  std::string RequestUrl(const Parameters& parameters) const;
  bool busy() const { return inFlight_ != 0; }
  void DestroyObject();

  void OnDestroy() override;
  std::string TypeName() const override { return "ApiCaller"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  // `handle` gets the parsed body (none after a failure) and answers false when it refused it,
  // filling `why`.
  using Handler = std::function<bool(const nlohmann::json* body, std::string& why)>;
  void Send(const Parameters& parameters, Handler handle);
  void Failed(const std::string& why);

  WebRequestId inFlight_ = 0;
  bool failureLogged_ = false;
  int failures_ = 0;
  int answers_ = 0;
};
