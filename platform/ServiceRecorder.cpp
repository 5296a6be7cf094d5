/*
 * Keeps a bounded, numbered log of service calls and renders it as JSON. Record appends at the
 * back and trims the front; Dump, Whats and Count walk the same deque, so they see just the
 * entries that survived. State readers are kept apart from the log and run inside Dump, so
 * whatever they capture must still exist then.
 */
#include "platform/ServiceRecorder.h"

#include "engine/StateDump.h"
#include "engine/Time.h"

void ServiceRecorder::Record(std::string_view service, std::string_view what, nlohmann::json details) {
  Entry e;
  e.seq = nextSeq_++;
  e.frame = engine::Time::frameCount;
  e.service = std::string(service);
  e.what = std::string(what);
  e.details = std::move(details);
  entries_.push_back(std::move(e));
  // With a capacity of 2, recording a third entry removes the first and makes dropped_ 1. A
  // capacity of 0 keeps nothing.
  while (entries_.size() > capacity_) {
    entries_.pop_front();
    ++dropped_;
  }
}

void ServiceRecorder::SetState(const std::string& name, std::function<nlohmann::json()> state) {
  states_[name] = std::move(state);
}

void ServiceRecorder::RemoveState(const std::string& name) {
  states_.erase(name);
}

nlohmann::json ServiceRecorder::Dump() const {
  nlohmann::json calls = nlohmann::json::array();
  for (const Entry& e : entries_) {
    nlohmann::json line = {{"seq", e.seq}, {"frame", e.frame}, {"service", e.service}, {"what", e.what}};
    if (!e.details.is_null()) line["details"] = e.details;
    calls.push_back(std::move(line));
  }
  nlohmann::json state = nlohmann::json::object();
  // An empty function is written as null, because calling it would throw.
  for (const auto& [name, read] : states_) state[name] = read ? read() : nullptr;
  return {{"calls", std::move(calls)}, {"dropped", dropped_}, {"state", std::move(state)}};
}

std::vector<std::string> ServiceRecorder::Whats(std::string_view service) const {
  std::vector<std::string> out;
  for (const Entry& e : entries_)
    if (e.service == service) out.push_back(e.what);
  return out;
}

size_t ServiceRecorder::Count(std::string_view service, std::string_view what) const {
  size_t n = 0;
  for (const Entry& e : entries_)
    if (e.service == service && e.what == what) ++n;
  return n;
}

// nextSeq_ and the state readers survive, so sequence numbers are not reused after a clear.
void ServiceRecorder::Clear() {
  entries_.clear();
  dropped_ = 0;
}

void ServiceRecorder::RegisterDumpSection(const std::string& name) {
  engine::StateDump::Register(name, [this] { return Dump(); });
}

void ServiceRecorder::UnregisterDumpSection(const std::string& name) {
  engine::StateDump::Unregister(name);
}

std::string ServiceRecorder::Hidden(std::string_view secret) {
  if (secret.empty()) return "<empty>";
  return "<hidden, " + std::to_string(secret.size()) + " characters>";
}
