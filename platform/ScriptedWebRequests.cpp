/*
 * Answers web requests from replies queued per address, without a network. Send picks the reply at
 * once and stores it with the callback; Poll counts it down, applies the size limit and delivers
 * it. Script must therefore be called before the Send it is meant for.
 */
#include "platform/ScriptedWebRequests.h"

#include <algorithm>

ScriptedWebRequests::Reply ScriptedWebRequests::Reply::Ok(std::string body, int afterPolls) {
  Reply r;
  r.response.status = 200;
  r.response.body = std::move(body);
  r.afterPolls = afterPolls;
  return r;
}

ScriptedWebRequests::Reply ScriptedWebRequests::Reply::Status(int status, int afterPolls) {
  Reply r;
  r.response.status = status;
  // Any status from 200 to 299 stays free of error; 404 becomes an Http error with the message
  // "the server answered 404".
  if (status < 200 || status > 299) {
    r.response.error = WebError::Http;
    r.response.message = "the server answered " + std::to_string(status);
  }
  r.afterPolls = afterPolls;
  return r;
}

ScriptedWebRequests::Reply ScriptedWebRequests::Reply::Fail(WebError error, int afterPolls) {
  Reply r;
  r.response.error = error;
  r.response.message = std::string("scripted failure: ") + IWebRequests::ErrorName(error);
  r.afterPolls = afterPolls;
  return r;
}

ScriptedWebRequests::Reply ScriptedWebRequests::Reply::Hang() {
  Reply r;
  r.never = true;
  return r;
}

std::string ScriptedWebRequests::AddressOf(const std::string& url) {
  // "path?x=1" gives "path"; without a question mark, find returns npos and the whole string is
  // kept.
  return url.substr(0, url.find('?'));
}

void ScriptedWebRequests::Script(const std::string& address, Reply reply) {
  script_[address].push_back(std::move(reply));
}

WebRequestId ScriptedWebRequests::Send(WebRequest request, WebCallback callback) {
  const WebRequestId id = nextId_++;
  Reply reply;
  if (!IsHttpsAddress(request.url)) {
    // A refused address that has a scheme separator is reported as NotHttps, anything else as
    // BadAddress.
    const bool looksLikeAddress = request.url.find("://") != std::string::npos;
    reply = Reply::Fail(looksLikeAddress ? WebError::NotHttps : WebError::BadAddress);
  } else {
    auto it = script_.find(AddressOf(request.url));
    if (it == script_.end() || it->second.empty()) {
      reply = Reply::Fail(WebError::Connect);
    } else {
      // Copied, not moved, because the last reply stays in the queue and repeats: with A and B
      // scripted, three sends get A, B, B.
      reply = it->second.front();
      if (it->second.size() > 1) it->second.pop_front();
    }
  }
  // Read before the request is moved into requests_ on the next line.
  const size_t cap = MaxBytes(request.kind);
  requests_.push_back(std::move(request));
  pending_.push_back(Pending{id, std::move(reply), std::move(callback), cap});
  return id;
}

// A cancelled request's callback never runs. Returns false for an unknown id and for one that Poll
// has already taken out to answer.
bool ScriptedWebRequests::Cancel(WebRequestId id) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
  if (it == pending_.end()) return false;
  pending_.erase(it);
  return true;
}

void ScriptedWebRequests::Poll() {
  ++polls_;
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // A reply with afterPolls of 0 or 1 is due at the next Poll. One marked never isn't counted
    // down and stays until cancelled.
    if (!it->reply.never && --it->reply.afterPolls <= 0) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Callbacks run after the scan because they may call Send or Cancel, which change pending_. A
  // request sent from one waits for a later Poll.
  for (Pending& p : due) {
    WebResponse& r = p.reply.response;
    // A body of exactly cap bytes passes. With a cap of 2048, one of 2049 bytes is replaced by a
    // TooLarge error saying "larger than 2 KB".
    if (r.ok() && r.body.size() > p.cap) {
      r = WebResponse{};
      r.error = WebError::TooLarge;
      r.status = 200;
      r.message = "the answer is larger than " + std::to_string(p.cap / 1024) + " KB";
    }
    if (!r.ok()) r.body.clear();
    if (p.callback) p.callback(r);
  }
}

std::vector<WebRequest> ScriptedWebRequests::RequestsTo(const std::string& address) const {
  std::vector<WebRequest> out;
  // Compares without the query, so the address passed in must have none. Requests that Send
  // refused are listed too.
  for (const WebRequest& r : requests_)
    if (AddressOf(r.url) == address) out.push_back(r);
  return out;
}
