#pragma once
// Stand-ins for `notify-send` and `gdbus`: small shell scripts in a temporary folder that write every
// argument they get to a log (NUL-separated, one record per run) and answer like the real programs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class FakeDesktop {
 public:
  FakeDesktop() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ballsort-desktop-XXXXXX").string();
    dir = mkdtemp(tmpl.data()) ? tmpl : std::string();
    log = dir + "/calls";
    notifySend = Script("notify-send", "echo 77\n");
    gdbus = Script("gdbus", "echo '()'\n");
  }
  ~FakeDesktop() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A program that records its arguments, then runs `body`.
  std::string Script(const std::string& name, const std::string& body) const {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n{ printf '%s\\0' \"$0\" \"$@\"; printf '\\036\\0'; } >> '" << log
                        << "'\n"
                        << body;
    chmod(path.c_str(), 0755);
    return path;
  }

  // Every run, oldest first: the program's path, then its arguments.
  std::vector<std::vector<std::string>> Calls() const {
    std::ifstream in(log, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<std::vector<std::string>> calls(1);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\0') continue;
      std::string word = text.substr(start, i - start);
      start = i + 1;
      if (word == "\036")
        calls.emplace_back();
      else
        calls.back().push_back(word);
    }
    calls.pop_back();
    return calls;
  }

  std::string dir, log, notifySend, gdbus;
};
