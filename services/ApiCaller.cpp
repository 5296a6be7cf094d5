/*
 * Carries one request from its parameters to the typed callback. Send starts the GET and its
 * completion parses the body and gives it to the handler, which reads the record and calls back.
 * Each failure passes through Failed, which counts and records it but logs only the first of a
 * streak. inFlight_ holds the current request, with 0 meaning idle.
 */
#include "services/ApiCaller.h"

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "platform/PlatformServices.h"

using nlohmann::json;

ApiCaller* ApiCaller::Create(const std::string& url, const std::string& label) {
  auto* caller = engine::GameObject::Create("ApiCaller")->AddComponent<ApiCaller>();
  caller->basicURL = url;
  caller->label = label;
  return caller;
}

std::string ApiCaller::RequestUrl(const Parameters& parameters) const {
  return IWebRequests::UrlWithQuery(basicURL, parameters);
}

void ApiCaller::Send(const Parameters& parameters, Handler handle) {
  PlatformServices* services = PlatformServices::Current();
  // The callback still hears of the failure, here before Send returns.
  if (!services) {
    std::string why;
    handle(nullptr, why);
    return;
  }
  // One request at a time: a new one replaces the one still on its way.
  if (inFlight_) services->web().Cancel(inFlight_);
  services->recorder().Record("promotions", "request", {{"endpoint", label}});
  engine::Ref<ApiCaller> self(this);
  inFlight_ = services->web().Get(
      RequestUrl(parameters), WebBodyKind::Text,
      [self, handle = std::move(handle)](const WebResponse& response) {
        ApiCaller* me = self.get();
        if (!me) return;
        // Cleared before the handler runs, because the callback may send again at once; that new
        // request must not find the finished one and cancel it, nor have its own id wiped
        // afterwards.
        me->inFlight_ = 0;
        std::string why;
        if (!response.ok()) {
          why = response.message.empty() ? IWebRequests::ErrorName(response.error) : response.message;
          me->Failed(why);
          handle(nullptr, why);
          return;
        }
        // With exceptions off, a malformed body comes back as a discarded value.
        json body = json::parse(response.body, nullptr, /*allow_exceptions=*/false);
        if (body.is_discarded()) {
          me->Failed("the answer is not JSON");
          handle(nullptr, why);
          return;
        }
        // False means the body did not fit the record. The callback has already been told by then,
        // so only the failure is noted here.
        if (!handle(&body, why)) {
          me->Failed(why);
          return;
        }
        // A working answer ends the streak, so the next failure is logged again.
        me->failureLogged_ = false;
        ++me->answers_;
        if (PlatformServices* s = PlatformServices::Current())
          s->recorder().Record("promotions", "answer", {{"endpoint", me->label}});
      },
      label);
}

void ApiCaller::Failed(const std::string& why) {
  ++failures_;
  if (PlatformServices* s = PlatformServices::Current())
    s->recorder().Record("promotions", "failed", {{"endpoint", label}, {"why", why}});
  if (failureLogged_) return;
  failureLogged_ = true;
  engine::Debug::Log("WWW Error: " + label + ": " + why);
}

void ApiCaller::DestroyObject() {
  engine::Destroy(gameObject());
}

void ApiCaller::OnDestroy() {
  // Cancels the pending request, so its answer does not arrive for a destroyed caller.
  if (inFlight_)
    if (PlatformServices* services = PlatformServices::Current()) services->web().Cancel(inFlight_);
  inFlight_ = 0;
}

void ApiCaller::DumpSummary(json& out) const {
  out["endpoint"] = label;
  out["busy"] = busy();
  out["answers"] = answers_;
  out["failures"] = failures_;
}
