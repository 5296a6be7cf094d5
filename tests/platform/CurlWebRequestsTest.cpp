// The libcurl web layer against a real HTTPS server on loopback that misbehaves on request: answers
// pass their checks, time-outs and size caps stop transfers, certificates are verified, redirects
// stay on https:, and Poll() never waits for the network.
#include "platform/CurlWebRequests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "platform/ServiceRecorder.h"
#include "tests/platform/TestHttpsServer.h"

namespace {

// Runs requests of the web layer against one server shared by the whole suite and checks the
// answer that each callback receives. Trusting() gives settings that accept the server's
// certificate, Send or Get starts a transfer, and PollUntilDone drives Poll() until the callbacks
// have brought a pending counter down to zero. Fetch and Get wrap these steps into one blocking
// call for tests that need a single answer. Tests that watch timing, cancelling or refusals drive
// Poll() themselves. The last two tests need no server, as they check how addresses are built and
// accepted.
class CurlWebRequestsTest : public ::testing::Test {
 protected:
  // gtest calls this once, before any fixture object exists, which is why the server is held in a
  // static pointer.
  static void SetUpTestSuite() { server = new TestHttpsServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // A failed ASSERT in SetUp keeps the test body from running, so a server that did not start
  // gives one clear message and not a row of connect errors.
  void SetUp() override { ASSERT_TRUE(server->ok()) << "the test server did not start"; }

  // Reads the server's CA file, so it may be called only once the suite's server exists. It
  // returns a copy, and tests shorten the time-outs in theirs without touching others.
  static CurlWebRequests::Settings Trusting() {
    CurlWebRequests::Settings s;
    s.caFile = server->caFile();
    s.connectTimeoutMs = 5000;
    // Stays well under the 20 s that PollUntilDone waits, so a stuck transfer ends in a Timeout
    // answer before the loop gives up.
    s.totalTimeoutMs = 5000;
    return s;
  }

  // Polls until every callback has run (20 s at most); returns how many polls it took.
  static int PollUntilDone(IWebRequests& web, const int& pending) {
    int polls = 0;
    // The loop ends early because pending is a reference: callbacks run inside Poll() lower the
    // caller's counter, and the next check of the condition sees it.
    for (int i = 0; i < 20000 && pending > 0; ++i) {
      web.Poll();
      ++polls;
      usleep(1000);
    }
    return polls;
  }

  static WebResponse Fetch(CurlWebRequests& web, WebRequest request) {
    WebResponse out;
    int pending = 1;
    // The callback writes to locals of Fetch, so it has to run before Fetch returns. Total
    // time-outs must therefore stay below the polling limit.
    web.Send(std::move(request), [&](const WebResponse& r) {
      out = r;
      --pending;
    });
    PollUntilDone(web, pending);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a WebResponse.
    EXPECT_EQ(pending, 0) << "no answer in time";
    return out;
  }

  static WebResponse Get(CurlWebRequests& web, const std::string& url, WebBodyKind kind = WebBodyKind::Text) {
    WebRequest r;
    r.url = url;
    r.kind = kind;
    return Fetch(web, r);
  }

  static inline TestHttpsServer* server = nullptr;
};

TEST_F(CurlWebRequestsTest, AnswersOfAWellBehavedServerArriveWhole) {
  CurlWebRequests web(Trusting());
  ServiceRecorder recorder;
  web.SetRecorder(&recorder);
  const WebResponse r = Get(web, server->Url("/json"));
  // One finished request leaves exactly two records, one when it is sent and one when it is
  // answered.
  EXPECT_EQ(recorder.Whats("web"), (std::vector<std::string>{"GET", "answer"}));
  EXPECT_EQ(recorder.Dump().dump().find("127.0.0.1"), std::string::npos) << "requests are recorded by label";
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"ok": true, "answer": 42})");

  // 3 << 20 is 3145728 bytes. The same size is refused in the next test when it is asked for as
  // text, so the cap follows the kind given in the request.
  const std::string picture(3 << 20, 'x');  // over the text cap, under the picture cap
  const WebResponse image =
      Get(web, server->Url("/bytes/" + std::to_string(picture.size())), WebBodyKind::Image);
  EXPECT_TRUE(image.ok()) << image.message;
  EXPECT_EQ(image.body, picture);

  WebRequest post;
  post.method = WebRequest::Method::Post;
  post.url = server->Url("/echo");
  post.body = R"({"events": []})";
  const WebResponse echoed = Fetch(web, post);
  EXPECT_TRUE(echoed.ok()) << echoed.message;
  EXPECT_EQ(echoed.body, post.body);
}

TEST_F(CurlWebRequestsTest, MisbehavingServersEndInTheRightError) {
  // The status is the last one the server sent before the transfer failed: 200 when the headers
  // came but the body was too large or too slow, 0 when no HTTP answer arrived at all.
  struct Case {
    const char* name;
    std::string url;
    WebBodyKind kind;
    WebError error;
    int status;
  };
  // The text cap is 1048576 bytes, so 1048577 is the smallest body that must fail. The large body
  // comes both with a length and in chunks, because in chunks its size is known only by counting
  // what arrives.
  const std::vector<Case> cases = {
      {"server error", server->Url("/status/500"), WebBodyKind::Text, WebError::Http, 500},
      {"not found", server->Url("/status/404"), WebBodyKind::Text, WebError::Http, 404},
      {"50 MB with a length", server->Url("/big"), WebBodyKind::Image, WebError::TooLarge, 200},
      {"50 MB in chunks", server->Url("/big-chunked"), WebBodyKind::Image, WebError::TooLarge, 200},
      {"3 MB where text is asked", server->Url("/bytes/3145728"), WebBodyKind::Text, WebError::TooLarge, 200},
      {"one byte over the text cap", server->Url("/bytes/1048577"), WebBodyKind::Text, WebError::TooLarge,
       200},
      {"a slow drip", server->Url("/slow"), WebBodyKind::Text, WebError::Timeout, 200},
      {"no answer at all", server->Url("/hang"), WebBodyKind::Text, WebError::Timeout, 0},
      {"redirect to plain http", server->Url("/redirect-http"), WebBodyKind::Text, WebError::Redirect, 302},
      {"endless redirects", server->Url("/redirect-loop"), WebBodyKind::Text, WebError::Redirect, 302},
      {"certificate for another name", server->WrongCertUrl("/json"), WebBodyKind::Text,
       WebError::Certificate, 0},
  };
  CurlWebRequests::Settings settings = Trusting();
  // The slow and the hanging entry both run into this limit. As all transfers run side by side,
  // the test takes about 2.5 s and not the sum of its cases.
  settings.totalTimeoutMs = 2500;
  CurlWebRequests web(settings);
  // All at once, as the game would have them: one hanging transfer holds up no other.
  std::vector<std::optional<WebResponse>> answers(cases.size());
  int pending = int(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    WebRequest r;
    r.url = cases[i].url;
    r.kind = cases[i].kind;
    // The index is captured by value because i changes before the callback runs. Each answer lands
    // in its own slot, whatever order the transfers finish in.
    web.Send(r, [&, i](const WebResponse& response) {
      answers[i] = response;
      --pending;
    });
  }
  PollUntilDone(web, pending);
  ASSERT_EQ(pending, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(answers[i]);
    // Names are compared in place of enum values so that a failure prints readable words.
    EXPECT_EQ(IWebRequests::ErrorName(answers[i]->error), IWebRequests::ErrorName(cases[i].error))
        << answers[i]->message;
    EXPECT_EQ(answers[i]->status, cases[i].status);
    // A transfer stopped at its cap or by the clock may already have received part of a body, and
    // that part must not reach the caller.
    EXPECT_TRUE(answers[i]->body.empty()) << "nothing of a failed answer is kept";
    EXPECT_FALSE(answers[i]->message.empty());
    EXPECT_EQ(answers[i]->message.find("127.0.0.1"), std::string::npos)
        << "the address stays out of messages";
  }
  // Failed transfers must leave the count just like successful ones.
  EXPECT_EQ(web.InFlight(), 0u);
}

TEST_F(CurlWebRequestsTest, AFollowedRedirectToHttpsIsAnsweredByItsTarget) {
  CurlWebRequests web(Trusting());
  const WebResponse r = Get(web, server->Url("/redirect-ok"));
  EXPECT_TRUE(r.ok()) << r.message;
  // This is the body /json gives in the first test, so the redirect was followed and not handed
  // back as an answer of its own.
  EXPECT_EQ(r.body, R"({"ok": true, "answer": 42})");
}

TEST_F(CurlWebRequestsTest, TheSystemStoreDoesNotTrustTheTestAuthority) {
  CurlWebRequests::Settings settings;  // no test authority: the system's certificates only
  // The same request succeeds with Trusting(), so the certificate error here comes from the
  // missing CA file.
  settings.totalTimeoutMs = 5000;
  CurlWebRequests web(settings);
  const WebResponse r = Get(web, server->Url("/json"));
  EXPECT_EQ(r.error, WebError::Certificate) << r.message;
}

TEST_F(CurlWebRequestsTest, NothingButHttpsLeavesTheGame) {
  CurlWebRequests web(Trusting());
  const std::string port = std::to_string(server->port);
  struct Case {
    std::string url;
    WebError error;
  };
  // An address with a scheme other than https gives NotHttps, and text that is no address gives
  // BadAddress. The http and ftp entries name the running server's port, so a request that slipped
  // through would have somewhere to go.
  const std::vector<Case> cases = {{"http://127.0.0.1:" + port + "/json", WebError::NotHttps},
                                   {"file:///etc/passwd", WebError::NotHttps},
                                   {"ftp://127.0.0.1:" + port + "/json", WebError::NotHttps},
                                   {"not an address", WebError::BadAddress},
                                   {"", WebError::BadAddress}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    bool answered = false;
    WebResponse got;
    web.Get(c.url, WebBodyKind::Text, [&](const WebResponse& r) {
      answered = true;
      got = r;
    });
    EXPECT_FALSE(answered) << "answers come from Poll, never from inside the call";
    // A refusal needs no network, so a single Poll() has to deliver it.
    web.Poll();
    ASSERT_TRUE(answered);
    EXPECT_EQ(got.error, c.error);
  }
  // The refused requests never reached the server.
  const WebResponse seen = Get(web, server->Url("/requests"));
  EXPECT_EQ(seen.body.find("/json"), std::string::npos) << seen.body;
}

TEST_F(CurlWebRequestsTest, ARefusedPortIsAConnectError) {
  // Nothing listens on port 1 of the loopback.
  CurlWebRequests web(Trusting());
  const WebResponse r = Get(web, "https://127.0.0.1:1/json");
  // A refused connection is reported as Connect, which sets it apart from the Timeout of a server
  // that is reached but stays silent, as with /hang.
  EXPECT_EQ(r.error, WebError::Connect) << r.message;
}

TEST_F(CurlWebRequestsTest, PollsGoOnWhileATransferHangs) {
  CurlWebRequests::Settings settings = Trusting();
  settings.totalTimeoutMs = 1000;
  CurlWebRequests web(settings);
  int pending = 2;
  int quickAt = -1, hangAt = -1, polls = 0;
  web.Get(server->Url("/hang"), WebBodyKind::Text, [&](const WebResponse&) {
    hangAt = polls;
    --pending;
  });
  web.Get(server->Url("/json"), WebBodyKind::Text, [&](const WebResponse&) {
    quickAt = polls;
    --pending;
  });
  for (int i = 0; i < 20000 && pending > 0; ++i) {
    // Counted before Poll(), so a callback that runs inside it records the number of that very
    // poll, starting at 1.
    ++polls;
    web.Poll();
    usleep(1000);
  }
  ASSERT_EQ(pending, 0);
  // The quick answer came while the other transfer still hung, and a second of hanging took many
  // polls: a poll that waited for the network would see both end within a poll or two.
  EXPECT_LT(quickAt, hangAt);
  // With 1 ms of sleep per round, a hang of 1000 ms allows up to about 1000 polls. Asking for only
  // 20 leaves room for a slow machine.
  EXPECT_GT(hangAt - quickAt, 20);
}

TEST_F(CurlWebRequestsTest, CancelledRequestsNeverCallBack) {
  // Lives outside the block so that it outlasts web and can still be checked after the destructor
  // has run.
  bool called = false;
  {
    CurlWebRequests web(Trusting());
    const WebRequestId hanging =
        web.Get(server->Url("/hang"), WebBodyKind::Text, [&](const WebResponse&) { called = true; });
    web.Get(server->Url("/hang"), WebBodyKind::Text, [&](const WebResponse&) { called = true; });
    // About 50 ms of polling gets both transfers under way, far short of their 5 s limit, so the
    // cancel meets a running request.
    for (int i = 0; i < 50; ++i) {
      web.Poll();
      usleep(1000);
    }
    EXPECT_TRUE(web.Cancel(hanging));
    // An identifier is good for one cancel; after that it is unknown and the call returns false.
    EXPECT_FALSE(web.Cancel(hanging));
    EXPECT_EQ(web.InFlight(), 1u);
    // The other one is cancelled by the destructor.
  }
  EXPECT_FALSE(called);
}

TEST(WebAddressTest, QueriesAreEscaped) {
  struct Case {
    std::string base;
    std::vector<std::pair<std::string, std::string>> query;
    std::string url;
  };
  // The first pair is joined with ? unless the base already has one, then with &. Names and values
  // are both escaped, byte by byte: in "c=d e" the = becomes %3D and the space %20, not +, and the
  // two bytes of é become %C3%A9.
  const std::vector<Case> cases = {
      {"https://h/p", {}, "https://h/p"},
      {"https://h/p", {{"platform", "android"}}, "https://h/p?platform=android"},
      {"https://h/p", {{"platform", "android"}, {"app_id", "GP"}}, "https://h/p?platform=android&app_id=GP"},
      {"https://h/p", {{"a&b", "c=d e"}}, "https://h/p?a%26b=c%3Dd%20e"},
      {"https://h/p", {{"x", "#/?+\xc3\xa9"}}, "https://h/p?x=%23%2F%3F%2B%C3%A9"},
      {"https://h/p?v=1", {{"k", "v"}}, "https://h/p?v=1&k=v"},
  };
  for (const Case& c : cases) EXPECT_EQ(IWebRequests::UrlWithQuery(c.base, c.query), c.url);
}

TEST(WebAddressTest, OnlyHttpsAddressesPass) {
  // The scheme is matched without regard to case, and a port, path or query may follow the host.
  for (const char* good : {"https://example.com", "HTTPS://example.com/x?y=1", "https://127.0.0.1:8443/p"})
    EXPECT_TRUE(IWebRequests::IsHttpsAddress(good)) << good;
  // Besides other schemes, an empty host is refused, and so are spaces and line breaks anywhere,
  // even before the scheme or at the very end.
  for (const char* bad :
       {"http://example.com", "https://", "https:///path", "https://exa mple.com", "javascript:alert(1)",
        "https://example.com/\n", "file:///etc/passwd", " https://example.com", "market://details?id=x"})
    EXPECT_FALSE(IWebRequests::IsHttpsAddress(bad)) << bad;
}

}  // namespace
