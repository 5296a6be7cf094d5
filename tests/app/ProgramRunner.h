#pragma once
// Runs the built `ballsort` program in a child process for whole-program tests.
#include <string>
#include <vector>

struct ProgramResult {
  int exitCode = -1;  // -1: did not exit normally
  int signal = 0;
  std::string output;  // standard output and error together
};

class ProgramRunner {
 public:
  static std::string BinaryPath();
  // A fresh empty folder under the system's temporary folder.
  static std::string MakeTempDir(const std::string& stem);
  static ProgramResult Run(const std::vector<std::string>& args, const std::string& stdinText = "");
  // In a forked child: becomes the program with these arguments (exits 127 if it cannot).
  [[noreturn]] static void Exec(const std::vector<std::string>& args);
  static std::string ReadFile(const std::string& path);
  static void WriteFile(const std::string& path, const std::string& text);
};
