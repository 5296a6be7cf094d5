#pragma once
// What the game asked of the outside services and what they answered, for the state dump's
// "services" section and for tests: every call and event in order (the most recent ones, bounded),
// plus the live state of each service (the ad on screen, the consent status...).
//
// Nothing secret is recorded: SDK keys, tokens and addresses are handed in already hidden (Hidden()
// says how long they were, nothing more).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

class ServiceRecorder {
 public:
  struct Entry {
    uint64_t seq = 0;
    int frame = 0;
    std::string service;  // "ads", "app-services", "consent", "web"...
    std::string what;     // the call or event, by name: "LoadInterstitial", "loaded"
    nlohmann::json details;
  };

  explicit ServiceRecorder(size_t capacity = 2000) : capacity_(capacity) {}

  void Record(std::string_view service, std::string_view what, nlohmann::json details = nullptr);
  // A service's live state, read whenever the dump is built. Replaces one of the same name.
  void SetState(const std::string& name, std::function<nlohmann::json()> state);
  void RemoveState(const std::string& name);

  // {"calls": [...], "dropped": n, "state": {name: ...}}.
  nlohmann::json Dump() const;
  const std::deque<Entry>& entries() const { return entries_; }
  // The names of the calls and events of one service, in order.
  std::vector<std::string> Whats(std::string_view service) const;
  size_t Count(std::string_view service, std::string_view what) const;
  void Clear();

  // Adds the dump section (replacing one of the same name); the recorder must outlive it, so the
  // owner unregisters it (UnregisterDumpSection) before it goes.
  void RegisterDumpSection(const std::string& name = "services");
  static void UnregisterDumpSection(const std::string& name = "services");

  // Stands in for a secret in what is recorded or logged.
  static std::string Hidden(std::string_view secret);

 private:
  size_t capacity_;
  uint64_t nextSeq_ = 1;
  uint64_t dropped_ = 0;
  std::deque<Entry> entries_;
  std::map<std::string, std::function<nlohmann::json()>> states_;
};
