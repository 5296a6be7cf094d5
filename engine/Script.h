#pragma once
// The automation script: one command a line, words separated by blanks, '#' starts a comment.
// Every line is checked before anything runs; a bad one stops the script with "FILE:LINE: what".
// Subsystems add their own commands through ScriptCommands::Register.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ScriptLine {
  std::string command;
  std::vector<std::string> args;
  int number = 0;
};

// What a running command may do to the run around it.
struct ScriptContext {
  std::function<void(int frames)> advanceFrames;
  double frameSeconds = 1.0 / 60.0;
  bool quit = false;
  // A command could not do its work (a picture or dump that could not be written, said in the log);
  // the script goes on, and the run ends with exit code 1.
  bool failed = false;
  std::string fileName;
  int line = 0;
};

class ScriptCommands {
 public:
  using Check = std::function<std::optional<std::string>(const std::vector<std::string>& args)>;
  using Run = std::function<void(const std::vector<std::string>& args, ScriptContext& context)>;
  struct Spec {
    std::string usage;  // shown in errors and in --help-script
    int minArgs = 0;
    int maxArgs = 0;  // -1: any number
    Check check;      // optional: a message when the arguments are wrong
    Run run;
  };
  static void Register(const std::string& name, Spec spec);
  static const Spec* Find(const std::string& name);
  static std::vector<std::pair<std::string, std::string>> Usages();  // name, usage; sorted
  static void RegisterBuiltins();  // frames, seconds, frame-time, clock, dump, pause, resume, log, quit

  // Strict number parsing for checks and runs.
  static std::optional<int> ToInt(const std::string& s);
  static std::optional<double> ToNumber(const std::string& s);
};

class Script {
 public:
  static std::optional<Script> Parse(std::string_view text, const std::string& fileName, std::string* error);
  // "-" reads standard input.
  static std::optional<Script> Load(const std::string& path, std::string* error);

  const std::vector<ScriptLine>& lines() const { return lines_; }
  const std::string& fileName() const { return fileName_; }

 private:
  std::vector<ScriptLine> lines_;
  std::string fileName_;
};

// Runs a parsed script; keeps what it did for the state dump ("script" section).
class ScriptRunner {
 public:
  explicit ScriptRunner(ScriptContext context) : context_(std::move(context)) {}
  // Returns false when the script asked to quit.
  bool Run(const Script& script);
  ScriptContext& context() { return context_; }

  // The commands run so far, in order, each with its line and the frame it started on. A command
  // repeated on consecutive lines is one entry with "repeat", "lastLine" and "lastFrame"; past 10,000
  // entries a last one only counts the rest ("omitted", "firstLine", "lastLine").
  static nlohmann::json RecordJson();
  static void ClearRecord();

 private:
  ScriptContext context_;
};

}  // namespace engine
