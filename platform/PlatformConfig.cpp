/*
 * Keeps one process-wide settings tree, parsed from a JSON file, and answers typed lookups by
 * dotted key. Load reads the file and passes its text to LoadText, which replaces the whole tree
 * on success; a failure at either stage empties it, so settings from an earlier load never linger.
 * The getters go through Resolve, which finds the value, checks its type and otherwise leaves the
 * getter to return its default. A single mutex guards the tree, its origin and the set of keys
 * already warned about.
 */
#include "platform/PlatformConfig.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/Debug.h"

namespace {

using nlohmann::json;

struct ConfigState {
  std::mutex mutex;  // SDK threads may read settings too
  bool loaded = false;
  std::string origin;
  json root = json::object();
  std::set<std::string, std::less<>> warned;  // keys already reported, so each gets one line
};

// Built on first use, so settings can be read even while other static objects are being
// constructed.
ConfigState& State() {
  static ConfigState state;
  return state;
}

// Finds where a text stops being JSON without letting the parser's message (which quotes the text,
// and so possibly a secret) anywhere near the log.
class ErrorPosition : public nlohmann::json_sax<json> {
 public:
  size_t position = 0;
  // Returning true tells the parser to go on. The values themselves are dropped, since only the
  // place of the error matters.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(size_t at, const std::string&, const nlohmann::detail::exception&) override {
    position = at;
    return false;
  }
};

const char* TypeName(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::object:
      return "a group";
    case json::value_t::array:
      return "a list";
    case json::value_t::string:
      return "a text";
    case json::value_t::boolean:
      return "true or false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "a whole number";
    case json::value_t::number_float:
      return "a number with a fraction";
    default:
      return "an unusable value";
  }
}

enum class Lookup { Found, Missing, NotAGroup };

// Walks the dotted key through nested objects. Caller holds the lock.
Lookup Find(const ConfigState& s, std::string_view key, const json*& out) {
  // With {"a": {"b": 1}}, "a.b" is Found, "a.c" is Missing, and "a.b.c" is NotAGroup because the
  // walk would have to step into the number 1.
  const json* node = &s.root;
  size_t start = 0;
  while (true) {
    size_t dot = key.find('.', start);
    std::string_view part =
        key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!node->is_object()) return Lookup::NotAGroup;
    auto it = node->find(std::string(part));
    if (it == node->end()) return Lookup::Missing;
    node = &*it;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Points into the tree itself, so it is valid only while the caller holds the lock; the getters
  // copy the value out before releasing it.
  out = node;
  return Lookup::Found;
}

void WarnOnce(ConfigState& s, std::string_view key, const std::string& line) {
  // The set is shared by the getters and WarnMalformed, so a key gets one line in total, whichever
  // of them complains first, until the next Load, LoadText or Clear.
  if (s.warned.count(key) != 0) return;
  s.warned.emplace(key);
  // Runs with the mutex held, and that mutex is not recursive: nothing reached from this log call
  // may read a setting, or the thread would block on itself.
  engine::Debug::LogWarning(line);
}

// Resolves a key for a getter: the value when it is there and `accept` takes it, else nullptr after
// the key's one warning. A key the file does not name is at its default without a word: a settings
// file names only what it changes, and the game reads dozens of keys. No file loaded means every
// setting is at its default.
template <typename Accept>
const json* Resolve(ConfigState& s, std::string_view key, std::string_view wanted, Accept accept) {
  if (!s.loaded) return nullptr;
  const json* value = nullptr;
  switch (Find(s, key, value)) {
    case Lookup::Missing:
      return nullptr;
    case Lookup::NotAGroup:
      WarnOnce(s, key,
               fmt::format("settings: \"{}\" cannot be read in {}: a part of its name is not a group; using "
                           "the default",
                           key, s.origin));
      return nullptr;
    case Lookup::Found:
      break;
  }
  if (accept(*value)) return value;
  WarnOnce(s, key,
           fmt::format("settings: \"{}\" in {} should be {} but is {}; using the default", key, s.origin,
                       wanted, TypeName(*value)));
  return nullptr;
}

void CollectKeys(const json& node, const std::string& prefix, std::vector<std::string>& out) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    std::string name = prefix.empty() ? it.key() : prefix + "." + it.key();
    // Only groups with content are opened. {"a": {"b": 1}, "c": {}, "d": [1, 2]} gives "a.b", "c"
    // and "d": an empty group or a list is named as a single key.
    if (it->is_object() && !it->empty())
      CollectKeys(*it, name, out);
    else
      out.push_back(name);
  }
}

}  // namespace

bool PlatformConfig::Load(const std::filesystem::path& file) {
  std::error_code error;
  // The error code overload keeps this from throwing. A path that does not exist is no folder
  // either, and is reported by the open below.
  if (std::filesystem::is_directory(file, error)) {
    Clear();
    engine::Debug::LogError(fmt::format(
        "settings file {} is a folder, not a file; every setting keeps its default", file.string()));
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Clear();
    engine::Debug::LogError(
        fmt::format("settings file {} cannot be opened; every setting keeps its default", file.string()));
    return false;
  }
  // An empty file gives empty text, which is not valid JSON, so LoadText turns it down.
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    Clear();
    engine::Debug::LogError(
        fmt::format("settings file {} cannot be read; every setting keeps its default", file.string()));
    return false;
  }
  return LoadText(text.str(), file.string());
}

bool PlatformConfig::LoadText(std::string_view text, std::string_view origin) {
  // With exceptions off, bad text yields a discarded value instead of a throw.
  json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (parsed.is_discarded()) {
    ErrorPosition where;
    // A second pass, made only to learn the position. Its strictness and comment handling must
    // match the first parse, or it could stop elsewhere or not at all.
    json::sax_parse(text, &where, nlohmann::detail::input_format_t::json, /*strict=*/true,
                    /*ignore_comments=*/true);
    Clear();
    engine::Debug::LogError(fmt::format(
        "settings file {} is not valid JSON (stopped at byte {}); every setting keeps its default", origin,
        where.position));
    return false;
  }
  if (!parsed.is_object()) {
    Clear();
    engine::Debug::LogError(
        fmt::format("settings file {} does not hold a JSON object; every setting keeps its default", origin));
    return false;
  }
  ConfigState& s = State();
  // Taken only now because Clear, called on the failure paths above, locks the same mutex. Parsing
  // before the lock also means that readers wait for no more than the swap.
  std::lock_guard lock(s.mutex);
  s.root = std::move(parsed);
  s.origin = std::string(origin);
  s.loaded = true;
  s.warned.clear();
  return true;
}

void PlatformConfig::Clear() {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  s.root = json::object();
  s.origin.clear();
  s.loaded = false;
  s.warned.clear();
}

bool PlatformConfig::IsLoaded() {
  std::lock_guard lock(State().mutex);
  return State().loaded;
}

std::string PlatformConfig::Origin() {
  std::lock_guard lock(State().mutex);
  return State().origin;
}

bool PlatformConfig::HasKey(std::string_view key) {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  const json* value = nullptr;
  // A key whose value is null counts as present here, although every typed getter would refuse it
  // and warn.
  return s.loaded && Find(s, key, value) == Lookup::Found;
}

bool PlatformConfig::IsText(std::string_view key) {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  const json* value = nullptr;
  return s.loaded && Find(s, key, value) == Lookup::Found && value->is_string();
}

std::vector<std::string> PlatformConfig::Keys() {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> keys;
  CollectKeys(s.root, "", keys);
  // The tree's own order is not enough once names are joined: "a" comes before "a-b" there, yet
  // "a.b" sorts after "a-b".
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string PlatformConfig::GetString(std::string_view key, std::string_view defaultValue) {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  const json* v = Resolve(s, key, "a text", [](const json& j) { return j.is_string(); });
  return v ? v->get<std::string>() : std::string(defaultValue);
}

std::string PlatformConfig::GetSecret(std::string_view key, std::string_view defaultValue) {
  // Same rules as GetString; kept apart so that callers say which settings must never be shown, and
  // so no future change to the text getter's messages can reach a secret.
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  // A refused value is described by its type alone, so the warning never quotes the secret.
  const json* v = Resolve(s, key, "a text", [](const json& j) { return j.is_string(); });
  return v ? v->get<std::string>() : std::string(defaultValue);
}

int PlatformConfig::GetInt(std::string_view key, int defaultValue) {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  const json* v = Resolve(s, key, "a whole number from -2147483648 to 2147483647", [](const json& j) {
    // Unsigned values are tested first because is_number_integer() is true for them as well:
    // 18446744073709551615 read as int64_t would turn into -1 and pass the range check. A number
    // written as 3.0 is stored as a float and is refused.
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max());
    if (j.is_number_integer()) {
      int64_t n = j.get<int64_t>();
      return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
    }
    return false;
  });
  // The range was checked above, so narrowing to int loses nothing.
  return v ? int(v->get<int64_t>()) : defaultValue;
}

bool PlatformConfig::GetBool(std::string_view key, bool defaultValue) {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  const json* v = Resolve(s, key, "true or false", [](const json& j) { return j.is_boolean(); });
  return v ? v->get<bool>() : defaultValue;
}

double PlatformConfig::GetDouble(std::string_view key, double defaultValue) {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  // Whole numbers are accepted too: 2 is returned as 2.0.
  const json* v = Resolve(s, key, "a number", [](const json& j) { return j.is_number(); });
  return v ? v->get<double>() : defaultValue;
}

// For callers that got a value of the right type but cannot use its content; `why` continues the
// sentence after the file's name.
void PlatformConfig::WarnMalformed(std::string_view key, std::string_view why) {
  ConfigState& s = State();
  std::lock_guard lock(s.mutex);
  WarnOnce(s, key, fmt::format("settings: \"{}\" in {} {}; using the default", key, s.origin, why));
}
