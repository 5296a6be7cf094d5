#pragma once
// A child process for whole-program tests, with variables added to or taken from its environment and
// its output in a file; killed if the test ends before it does.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

inline void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A child process with extra environment variables; killed if the test ends first.
class Child {
 public:
  // `env` holds NAME=VALUE settings added, `without` names taken out.
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
        const std::vector<std::string>& without = {}) {
    std::vector<std::string> envs(env);
    for (char** e = environ; *e; ++e) {
      std::string v(*e);
      bool drop = false;
      for (const std::string& name : without) drop |= v.rfind(name + "=", 0) == 0;
      if (!drop) envs.push_back(v);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The exit code, or -1 when it did not end in time (or by a signal).
  int Wait(double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(0.05);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};
