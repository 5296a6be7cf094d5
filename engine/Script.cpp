/*
 * Turns an automation script into engine actions in two passes. Parsing splits the text into
 * words, looks up each command in a shared registry and runs its argument check, so a script that
 * parses holds only known commands with accepted arguments. Running then walks the lines in order
 * and calls each command's handler with one context, which carries the frame time, the quit and
 * failure flags and the callback that advances frames. Handlers unwrap their numbers without
 * testing them again, relying on the first pass. Commands must be registered before a script is
 * parsed. The lines run are also kept in a process-wide record for the state dump.
 */
#include "engine/Script.h"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/StateDump.h"
#include "engine/Time.h"

namespace engine {

namespace {
// A function-local static is built on first use, so a registration made during static
// initialisation finds a ready map. Map nodes don't move, so a pointer handed out by Find stays
// good while other commands are added.
std::map<std::string, ScriptCommands::Spec>& Registry() {
  static std::map<std::string, ScriptCommands::Spec> r;
  return r;
}

// What the runner did, for the dump. A long script would make a record as long as itself, so runs of
// one command repeated on consecutive lines are kept as one entry with a count, and past the first
// kMaxRecorded entries only a count is kept.
constexpr size_t kMaxRecorded = 10'000;

// The first of each pair belongs to the first occurrence and the last to the newest; they are
// equal while repeat is 1. Both frames are those on which the command started, not ended.
struct RecordEntry {
  int line = 0, lastLine = 0;
  int frame = 0, lastFrame = 0;
  int64_t repeat = 1;
  std::string command;
  std::vector<std::string> args;
};

struct Record {
  std::vector<RecordEntry> entries;
  int64_t omitted = 0;
  int omittedFirstLine = 0, omittedLastLine = 0;

  void Add(const ScriptLine& line, int frame) {
    if (!entries.empty() && omitted == 0) {  // the last entry is the line run just before
      RecordEntry& last = entries.back();
      if (last.command == line.command && last.args == line.args) {
        ++last.repeat;
        last.lastLine = line.number;
        last.lastFrame = frame;
        return;
      }
    }
    if (entries.size() < kMaxRecorded) {
      entries.push_back({line.number, line.number, frame, frame, 1, line.command, line.args});
      return;
    }
    // The post-increment is 0 only for the first line left out, which fixes omittedFirstLine; the
    // last line moves on with each further one.
    if (omitted++ == 0) omittedFirstLine = line.number;
    omittedLastLine = line.number;
  }

  nlohmann::json Json() const {
    nlohmann::json out = nlohmann::json::array();
    for (const RecordEntry& e : entries) {
      nlohmann::json j = {{"line", e.line}, {"command", e.command}, {"frame", e.frame}};
      if (!e.args.empty()) j["args"] = e.args;
      if (e.repeat > 1) {
        j["repeat"] = e.repeat;
        j["lastLine"] = e.lastLine;
        j["lastFrame"] = e.lastFrame;
      }
      out.push_back(std::move(j));
    }
    // The closing object has no "command" key, which tells it apart from the ordinary entries
    // before it.
    if (omitted > 0)
      out.push_back({{"omitted", omitted}, {"firstLine", omittedFirstLine}, {"lastLine", omittedLastLine}});
    return out;
  }
};

// One record serves all runners, so a second script appends to what the first one left until
// ClearRecord is called.
Record& Executed() {
  static Record record;
  return record;
}

// The words of a line; '#' outside double quotes starts a comment. Nothing (and `error` says why) for
// a quote that is not closed.
std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string* error) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    // A quote counts only at the start of a word, and there is no escape for a quote inside one.
    // So "a b" in quotes is one word, while x"a b" splits at the blank into two. An empty pair of
    // quotes gives an empty word, which still counts as an argument.
    if (line[i] == '"') {  // a quoted word may hold blanks
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        *error = "the quote opened at column " + std::to_string(i + 1) + " is not closed";
        return std::nullopt;
      }
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') ++i;
    words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The frames a script may run: one command at most as many as --frames, and the whole script few
// enough that the engine's frame counter never overflows.
constexpr int kMaxFramesPerCommand = 100'000'000;
// Ten commands of 100,000,000 frames reach this total exactly and pass; one more frame is refused.
// The total fits a 32-bit int, whose largest value is 2,147,483,647.
constexpr double kMaxScriptFrames = 1'000'000'000;
// The frame time until a frame-time line says otherwise.
constexpr double kDefaultFrameSeconds = 1.0 / 60.0;

// Zero passes despite the name. Reading a[0] is in bounds because Parse tests the argument count
// before it calls a check.
std::optional<std::string> PositiveNumber(const std::vector<std::string>& a) {
  auto v = ScriptCommands::ToNumber(a[0]);
  if (!v || *v < 0) return "expected a number of 0 or more, got '" + a[0] + "'";
  return std::nullopt;
}
}  // namespace

std::optional<int> ScriptCommands::ToInt(const std::string& s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole string must be used up, so "12x", "" and " 12" are refused, and so is a value too
  // large for int. from_chars doesn't accept a leading plus sign either.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> ScriptCommands::ToNumber(const std::string& s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars reads "inf" and "nan" as numbers; the finite test keeps them out, so the range
  // comparisons in the checks never meet a NaN.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

void ScriptCommands::Register(const std::string& name, Spec spec) {
  // Registering a name again overwrites its spec in place, so a pointer already obtained from Find
  // then sees the new one.
  Registry()[name] = std::move(spec);
}

const ScriptCommands::Spec* ScriptCommands::Find(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, std::string>> ScriptCommands::Usages() {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [n, s] : Registry()) out.emplace_back(n, s.usage);
  return out;
}

void ScriptCommands::RegisterBuiltins() {
  Register("frames", {"frames N: run N frames", 1, 1,
                      [](auto& a) -> std::optional<std::string> {
                        auto v = ToInt(a[0]);
                        if (!v || *v < 0 || *v > kMaxFramesPerCommand)
                          return "expected a whole number of frames, got '" + a[0] + "' (0 to " +
                                 std::to_string(kMaxFramesPerCommand) + ")";
                        return std::nullopt;
                      },
                      [](auto& a, ScriptContext& c) { c.advanceFrames(*ToInt(a[0])); }});
  Register("seconds", {"seconds S: run frames for S seconds of frame time", 1, 1, PositiveNumber,
                       [](auto& a, ScriptContext& c) {
                         // Checked against the frame time when the script was read; the bound
                         // stays for a runner started on another frame time.
                         const double frames = std::round(*ToNumber(a[0]) / c.frameSeconds);
                         // The bound is applied while the value is still a double, since
                         // converting one beyond int's range is undefined behaviour.
                         c.advanceFrames(int(std::min<double>(frames, kMaxFramesPerCommand)));
                       }});
  Register("frame-time", {"frame-time S: make each following frame last S seconds", 1, 1,
                          [](auto& a) -> std::optional<std::string> {
                            auto v = ToNumber(a[0]);
                            // Zero is excluded because "seconds" divides by this value.
                            if (!v || *v <= 0 || *v > 10)
                              return "expected seconds between 0 and 10, got '" + a[0] + "'";
                            return std::nullopt;
                          },
                          [](auto& a, ScriptContext& c) { c.frameSeconds = *ToNumber(a[0]); }});
  // Fast-forward for long automated runs: animations, timed calls and routines all follow scaled
  // time; a window still shows every frame, only more of the game passes in each.
  Register("time-scale", {"time-scale S: run the game's time S times as fast as frame time (0.1 to 10)", 1, 1,
                          [](auto& a) -> std::optional<std::string> {
                            auto v = ToNumber(a[0]);
                            if (!v || *v < 0.1 || *v > 10) return "expected a factor from 0.1 to 10, got '" + a[0] + "'";
                            return std::nullopt;
                          },
                          [](auto& a, ScriptContext&) { Time::timeScale = float(*ToNumber(a[0])); }});
  Register(
      "clock",
      {"clock TIME|system: set the wall clock (2026-12-22T10:00:00, ...Z for UTC, or epoch seconds)", 1, 1,
       [](auto& a) -> std::optional<std::string> {
         bool outOfRange = false;
         if (a[0] == "system" || Clock::Parse(a[0], &outOfRange)) return std::nullopt;
         if (outOfRange) return "'" + a[0] + "' is outside the clock's range (" + Clock::kRangeText + ")";
         return "expected a time like 2026-12-22T10:00:00 or 'system', got '" + a[0] + "'";
       },
       [](auto& a, ScriptContext&) {
         if (a[0] == "system")
           Clock::UseSystem();
         else
           Clock::Set(*Clock::Parse(a[0]));
       }});
  Register("dump", {"dump FILE: write the state dump now", 1, 1, nullptr, [](auto& a, ScriptContext& c) {
                      if (!StateDump::WriteFile(a[0])) c.failed = true;
                    }});
  Register("pause", {"pause: send the application to the background", 0, 0, nullptr,
                     [](auto&, ScriptContext&) { Engine::Current().SetPaused(true); }});
  Register("resume", {"resume: bring the application back", 0, 0, nullptr,
                      [](auto&, ScriptContext&) { Engine::Current().SetPaused(false); }});
  Register("log", {"log TEXT...: write a line to the log", 1, -1, nullptr, [](auto& a, ScriptContext&) {
                     std::string text;
                     // Words are joined by single blanks, so runs of blanks in the script collapse
                     // unless the text is quoted. A '#' outside quotes cuts the text short.
                     for (auto& w : a) text += (text.empty() ? "" : " ") + w;
                     Debug::Log(text);
                   }});
  Register("quit", {"quit: end the run", 0, 0, nullptr, [](auto&, ScriptContext& c) { c.quit = true; }});
  // The lambda is called when a dump is made, so the section shows the lines run up to that
  // moment.
  StateDump::Register("script", [] { return ScriptRunner::RecordJson(); });
}

std::optional<Script> Script::Parse(std::string_view text, const std::string& fileName, std::string* error) {
  Script script;
  script.fileName_ = fileName;
  int number = 0;
  size_t pos = 0;
  double frameSeconds = kDefaultFrameSeconds;
  double totalFrames = 0;
  // The comparison includes the end, so empty text still gets one pass. Text ending in a newline
  // gets a last, empty pass, which leaves through the break for lines without words.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // Only blanks and tabs separate words, so the carriage return of a Windows line end would
    // otherwise stick to the last word and make "10" fail as a number.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    auto fail = [&](const std::string& what) {
      if (error) *error = fileName + ":" + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    std::string why;
    const std::optional<std::vector<std::string>> split = SplitWords(raw, &why);
    if (!split) return fail(why);
    const std::vector<std::string>& words = *split;
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    const ScriptCommands::Spec* spec = ScriptCommands::Find(words[0]);
    if (!spec) return fail("unknown command '" + words[0] + "'");
    std::vector<std::string> args(words.begin() + 1, words.end());
    int n = int(args.size());
    // This has to come before the check, which may index its arguments freely. A negative maxArgs
    // sets no upper limit.
    if (n < spec->minArgs || (spec->maxArgs >= 0 && n > spec->maxArgs))
      return fail("wrong number of arguments; usage: " + spec->usage);
    if (spec->check)
      if (auto problem = spec->check(args)) return fail(*problem + "; usage: " + spec->usage);
    // The lines that run frames, against the frame time the lines before them set.
    double frames = 0;
    // The script is followed here as it will run: after "frame-time 0.1", "seconds 2" counts as 20
    // frames, against 120 at the default of 1/60. Other commands add nothing to the total.
    if (words[0] == "frame-time") frameSeconds = *ScriptCommands::ToNumber(args[0]);
    if (words[0] == "frames") frames = *ScriptCommands::ToInt(args[0]);
    if (words[0] == "seconds") {
      frames = std::round(*ScriptCommands::ToNumber(args[0]) / frameSeconds);
      if (frames > kMaxFramesPerCommand)
        return fail(args[0] + " seconds are " + fmt::format("{:.0f}", frames) + " frames of " +
                    fmt::format("{:g}", frameSeconds) + " s; one command runs at most " +
                    std::to_string(kMaxFramesPerCommand) + " frames");
    }
    totalFrames += frames;
    if (totalFrames > kMaxScriptFrames)
      return fail("the script would run more than " + fmt::format("{:.0f}", kMaxScriptFrames) +
                  " frames in all");
    // The arguments are moved out, so nothing after this may read them; the line number is kept
    // for the record and the context.
    script.lines_.push_back({words[0], std::move(args), number});
    if (end == text.size()) break;
  }
  return script;
}

std::optional<Script> Script::Load(const std::string& path, std::string* error) {
  std::stringstream buffer;
  if (path == "-") {
    buffer << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      if (error) *error = path + ": cannot read the script";
      return std::nullopt;
    }
    // An empty file sets the stream's fail bit because nothing is inserted, but str() still gives
    // empty text, which parses to a script with no lines.
    buffer << in.rdbuf();
  }
  return Parse(buffer.str(), path == "-" ? "<stdin>" : path, error);
}

bool ScriptRunner::Run(const Script& script) {
  context_.fileName = script.fileName();
  for (const ScriptLine& line : script.lines()) {
    context_.line = line.number;
    // Recorded before it runs, so a "dump" line appears in the dump it writes, with the frame it
    // started on.
    Executed().Add(line, Time::frameCount);
    // Find isn't tested for null because Parse has refused unknown names and nothing here removes
    // a registered one.
    ScriptCommands::Find(line.command)->run(line.args, context_);
    // Both sources are asked after each line: the "quit" command sets the flag, while the engine
    // may have been told to stop during the frames just run. A quit on the last line also returns
    // false.
    if (context_.quit || Engine::Current().quitRequested()) return false;
  }
  return true;
}

nlohmann::json ScriptRunner::RecordJson() {
  return Executed().Json();
}
void ScriptRunner::ClearRecord() {
  // Replacing the whole record also zeroes the omitted count, without which Add would not merge
  // repeats again.
  Executed() = Record{};
}

}  // namespace engine
