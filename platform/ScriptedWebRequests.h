#pragma once
// The web requests of tests: answers come from a script instead of the network. Each address gets a
// queue of replies (one per request, the last one repeating), each answered after a number of polls
// or never; every request is recorded. Addresses are checked and bodies capped as the real layer does,
// so the game meets the same refusals.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/IWebRequests.h"

class ScriptedWebRequests : public IWebRequests {
 public:
  struct Reply {
    WebResponse response;
    int afterPolls = 1;  // answered by the n-th Poll after the request (1: the next one)
    bool never = false;  // hangs until cancelled

    static Reply Ok(std::string body, int afterPolls = 1);
    static Reply Status(int status, int afterPolls = 1);
    static Reply Fail(WebError error, int afterPolls = 1);
    static Reply Hang();
  };

  // Replies for requests whose address, without its query, is `address`.
  void Script(const std::string& address, Reply reply);
  void Clear() { script_.clear(); }

  WebRequestId Send(WebRequest request, WebCallback callback) override;
  bool Cancel(WebRequestId id) override;
  void Poll() override;
  size_t InFlight() const override { return pending_.size(); }
  std::string_view ServiceName() const override { return "scripted"; }

  const std::vector<WebRequest>& requests() const { return requests_; }
  // Requests sent to `address` (query left out), in order.
  std::vector<WebRequest> RequestsTo(const std::string& address) const;
  int polls() const { return polls_; }

  static std::string AddressOf(const std::string& url);

 private:
  struct Pending {
    WebRequestId id;
    Reply reply;
    WebCallback callback;
    size_t cap;
  };
  std::map<std::string, std::deque<Reply>> script_;
  std::vector<Pending> pending_;
  std::vector<WebRequest> requests_;
  WebRequestId nextId_ = 1;
  int polls_ = 0;
};
