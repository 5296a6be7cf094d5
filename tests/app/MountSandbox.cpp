/*
 * Runs the program in a mount namespace of its own, so a test can make a folder read-only or fill
 * a small disk without changing the machine's mounts. Run forks a child that enters the namespace,
 * prepares the mounts and starts the program, then passes the result back through a file.
 * Functions that mount belong in the prepare callback, as outside it they act on the caller's own
 * mounts.
 */
#include "tests/app/MountSandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Becomes the only user of a mount namespace in which nothing mounted reaches the rest of the machine.
bool EnterPrivateNamespace() {
  // Without the second step, mounts made here could still spread back through shared mount points.
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

bool MountSandbox::Available() {
  if (geteuid() != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  // Being root is not enough in some containers, so a child tries it and the caller's namespace
  // stays unchanged.
  if (pid == 0) _exit(EnterPrivateNamespace() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProgramResult MountSandbox::Run(const std::function<bool()>& prepare, const std::vector<std::string>& args,
                                const std::function<void()>& after) {
  const std::string report = ProgramRunner::MakeTempDir("ballsort-sandbox") + "/result";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!EnterPrivateNamespace() || !prepare()) _exit(1);
    const ProgramResult inner = ProgramRunner::Run(args);
    if (after) after();
    // The temporary stream closes at the end of this statement, before _exit, which would not
    // flush it.
    std::ofstream(report, std::ios::binary) << inner.exitCode << ' ' << inner.signal << '\n' << inner.output;
    _exit(0);
  }
  ProgramResult result;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.output = "the sandbox could not be prepared";
    return result;
  }
  std::istringstream in(ProgramRunner::ReadFile(report));
  in >> result.exitCode >> result.signal;
  // Skips the newline after the two numbers.
  in.get();
  result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

bool MountSandbox::BindReadOnly(const std::string& folder) {
  // Linux ignores the read-only flag on a first bind, so a remount sets it.
  return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

bool MountSandbox::MountTmpfs(const std::string& folder, const std::string& size) {
  std::filesystem::create_directories(folder);
  return mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

void MountSandbox::FillDisk(const std::string& folder) {
  const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char block[4096];
  std::memset(block, 'f', sizeof block);
  while (write(fd, block, sizeof block) > 0) {
  }
  // The last partial block too, so not a byte is left.
  while (write(fd, block, 1) > 0) {
  }
  close(fd);
}
