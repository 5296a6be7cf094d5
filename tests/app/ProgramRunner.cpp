/*
 * Ties the child's standard streams to files, not pipes, so long output cannot fill a pipe and
 * stall it; Run reads the output back once the child has ended. A test that must kill the program
 * midway forks itself and calls Exec.
 */
#include "tests/app/ProgramRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string ProgramRunner::BinaryPath() { return std::string(BALLSORT_BINARY_DIR) + "/app/ballsort"; }

std::string ProgramRunner::MakeTempDir(const std::string& stem) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  char* made = mkdtemp(tmpl.data());
  return made ? std::string(made) : std::string();
}

// A file that cannot be opened reads as empty, so a caller can poll for one not yet written.
std::string ProgramRunner::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ProgramRunner::WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream closes here, so Run's input is written out before the fork.
  std::ofstream(path, std::ios::binary) << text;
}

ProgramResult ProgramRunner::Run(const std::vector<std::string>& args, const std::string& stdinText) {
  ProgramResult result;
  std::string outPath = MakeTempDir("ballsort-out") + "/out.txt";
  std::string inPath = outPath + ".in";
  WriteFile(inPath, stdinText);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open(inPath.c_str(), O_RDONLY);
    dup2(out, 1);
    // Sharing one file offset keeps output and errors from overwriting each other.
    dup2(out, 2);
    dup2(in, 0);
    Exec(args);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.output = ReadFile(outPath);
  return result;
}

void ProgramRunner::Exec(const std::vector<std::string>& args) {
  std::vector<std::string> all{BinaryPath()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of all, which must not change before execv.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The game speaks the device's language; the programs under test run in the C locale, so what they
  // show is the English text whatever this machine's locale is.
  setenv("LC_ALL", "C", 1);
  execv(argv[0], argv.data());
  // Reached only when execv fails; _exit skips exit handlers and stream buffers inherited from the
  // parent.
  _exit(127);
}
