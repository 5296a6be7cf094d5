/*
 * Gives a test a live HTTPS server for the lifetime of one object. Construction makes a temporary
 * folder, has openssl write an authority and two server certificates into it, then starts the
 * Python script on that folder and reads two port numbers from its first line of output. When the
 * certificates or the start fail, the ports stay 0, so a test checks ok() before it uses an
 * address. Destruction stops the child, waits for it and only then removes the folder it was
 * serving from.
 */
#pragma once
// Starts the tests' HTTPS server (data/test_https_server.py) on 127.0.0.1 with certificates made for
// this run by the openssl program: a test authority, a certificate for 127.0.0.1 and one for another
// name. The server ends when this object goes (its standard input closes, and it is sent SIGTERM).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

class TestHttpsServer {
 public:
  TestHttpsServer() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ballsort-https-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    dir = tmpl;
    std::filesystem::create_directories(dir + "/files");
    if (!MakeCertificates()) return;
    Start();
  }

  ~TestHttpsServer() {
    // The pid is above 0 only after a successful spawn. The waitpid collects the child, so no
    // zombie is left and the folder is no longer in use when it is removed below.
    if (pid_ > 0) {
      if (stdin_ >= 0) close(stdin_);
      kill(pid_, SIGTERM);  // our own child, by its id
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (stdout_ >= 0) close(stdout_);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  bool ok() const { return port > 0 && wrongPort > 0; }
  std::string Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port) + path;
  }
  // Both certificates are signed by the same authority, so a client that is given caFile() can
  // object only to the name.
  std::string WrongCertUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(wrongPort) + path;
  }
  std::string caFile() const { return dir + "/ca.pem"; }
  // A file the server answers at /files/NAME.
  void Serve(const std::string& name, const std::string& body) const {
    // The stream is a temporary, so the file is flushed and closed before Serve returns and a
    // request made next sees all of it.
    std::ofstream(dir + "/files/" + name, std::ios::binary | std::ios::trunc) << body;
  }

  // Runs a program with an argument vector and waits for it; true when it exited with 0.
  static bool Run(const std::vector<std::string>& argv) {
    // The spawn call wants a null-terminated array of pointers. They point into the strings of
    // argv, which must stay unchanged until the call returns.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string dir;
  int port = 0;
  int wrongPort = 0;

 private:
  bool MakeCertificates() const {
    const std::string d = dir + "/";
    std::ofstream(d + "good.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                     "extendedKeyUsage=serverAuth\n";
    std::ofstream(d + "wrong.ext") << "subjectAltName=DNS:wrong.invalid\nbasicConstraints=CA:FALSE\n"
                                      "extendedKeyUsage=serverAuth\n";
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                         "-nodes"};
    // Puts the key options behind the first two words, so {"openssl", "req", "-x509"} becomes
    // openssl req -newkey ec ... -x509.
    auto req = [&](std::vector<std::string> argv) {
      argv.insert(argv.begin() + 2, ec.begin(), ec.end());
      return Run(argv);
    };
    // The authority comes first because both signings below read ca.pem and ca.key.
    if (!req({"openssl", "req", "-x509", "-keyout", d + "ca.key", "-out", d + "ca.pem", "-days", "2", "-subj",
              "/CN=ballsort test authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
              "keyUsage=critical,keyCertSign,cRLSign"}))
      return false;
    for (const std::string name : {"good", "wrong"}) {
      if (!req({"openssl", "req", "-keyout", d + name + ".key", "-out", d + name + ".csr", "-subj",
                "/CN=ballsort test " + name}))
        return false;
      // The name and usage limits come from the .ext file at signing; the request itself carries
      // only a subject.
      if (!Run({"openssl", "x509", "-req", "-in", d + name + ".csr", "-CA", d + "ca.pem", "-CAkey",
                d + "ca.key", "-CAcreateserial", "-out", d + name + ".pem", "-days", "2", "-extfile",
                d + name + ".ext"}))
        return false;
    }
    return true;
  }

  void Start() {
    int in[2], out[2];
    // Close-on-exec keeps the pipe ends out of other children. The copies made by adddup2 lack the
    // flag, so the server keeps just its descriptors 0 and 1.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) return;
    const std::string script = std::string(BALLSORT_SOURCE_DIR) + "/tests/platform/data/test_https_server.py";
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv{python, script, dir};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or read would never report the end of output
    // once the child has gone.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (rc != 0) {
      // A failed spawn leaves the pid unspecified; 0 keeps the destructor from signalling a
      // process that is not ours.
      pid_ = 0;
      return;
    }
    // The first line says where it listens; ten seconds at most.
    std::string line;
    for (int i = 0; i < 100 && line.find('\n') == std::string::npos; ++i) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[128];
      const ssize_t n = read(stdout_, buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, size_t(n));
    }
    std::istringstream words(line);
    std::string tag;
    // "PORTS 40001 40002" gives port 40001 and wrongPort 40002; a number that cannot be read
    // becomes 0 and makes ok() false.
    words >> tag >> port >> wrongPort;
    if (tag != "PORTS") port = wrongPort = 0;
  }

  pid_t pid_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
};
