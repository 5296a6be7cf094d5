/*
 * Starts a program with one https address as its argument and keeps the child's process id until
 * waitpid has collected it. Open reaps before it spawns, so ended children do not pile up over
 * repeated calls. The destructor makes one last pass without waiting; a child still running then
 * is left to run.
 */
#include "platform/XdgAddressOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/Debug.h"
#include "platform/IWebRequests.h"

extern char** environ;

XdgAddressOpener::XdgAddressOpener(std::string program) : program_(std::move(program)) {}

XdgAddressOpener::~XdgAddressOpener() {
  Reap();
}

bool XdgAddressOpener::Open(std::string_view url) {
  Reap();
  if (!IWebRequests::IsHttpsAddress(url)) {
    // The address may be anything a server sent; the line says what was refused, not what it was.
    engine::Debug::LogWarning("open address: refused an address that is not https: (" +
                              std::to_string(url.size()) + " characters)");
    return false;
  }
  const std::string address(url);
  // The argument list must end in null, and program_ and address must outlive the spawn call
  // because the list only points into them.
  std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(address.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    engine::Debug::LogWarning("open address: " + program_ + " could not be started (" +
                              (rc == ENOENT ? std::string("not found") : std::string(std::strerror(rc))) +
                              ")");
    return false;
  }
  children_.push_back(pid);
  return true;
}

size_t XdgAddressOpener::Reap() {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](pid_t pid) {
                                   int status = 0;
                                   const pid_t r = waitpid(pid, &status, WNOHANG);
                                   // A result of 0 means still running, so the id stays. ECHILD
                                   // means there is no such child left to wait for.
                                   return r == pid || (r < 0 && errno == ECHILD);
                                 }),
                  children_.end());
  return children_.size();
}
