/*
 * Starts players as child processes, collects them with a time limit, and moves the server model
 * from kick-off to open play. Launch fills a Process, which Reap later completes with how the
 * child ended.
 */
#include "support/team_processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "servermodel/udp_server.h"

namespace testsupport {

using servermodel::Mode;

Process Launch(int number, int port, const std::string& output_dir) {
  Process p;
  p.output_file = output_dir + "/player" + std::to_string(number) + ".out";
  const std::string own = "data/player" + std::to_string(number) + ".conf";
  const std::string port_text = std::to_string(port);
  std::vector<std::string> args = {std::string(BINARY_DIR) + "/player", "-file", "data/team.conf",
                                   "-file", own, "-host", "127.0.0.1", "-port", port_text};
  if (number == 1) {
    args.push_back("-goalie");
    args.push_back("on");
  }
  p.pid = fork();
  if (p.pid == 0) {
    // The data/ paths are relative, so the folder changes before execv. It also changes before the
    // output file is opened, so a relative output_dir counts from SOURCE_DIR. _exit ends the child
    // without flushing stdio buffers copied from the parent.
    if (chdir(SOURCE_DIR) != 0) _exit(127);
    FILE* out = std::freopen(p.output_file.c_str(), "w", stdout);
    if (out == nullptr) _exit(127);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    // execv needs a null pointer after the last argument, and returns only when it fails.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return p;
}

void Reap(Process& p, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
      p.exited = WIFEXITED(status);
      // A child ended by a signal has no exit status and gets -1.
      p.status = p.exited ? WEXITSTATUS(status) : -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(p.pid, SIGKILL);
  // Waits without a limit, so that the killed child does not stay a zombie; exited and status are
  // left as they were.
  waitpid(p.pid, nullptr, 0);
}

int LetPlayGoOn(servermodel::UdpServer& server) {
  int from = -1;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (from < 0 && std::chrono::steady_clock::now() < give_up) {
    server.with_model([&](servermodel::Model& m) {
      // At cycle 3 or later the mode changes in the same call that reads the cycle, so the
      // returned number is the cycle of the change.
      if (m.play_mode().mode == Mode::KickOff && m.time() >= 3) {
        m.set_play_mode({Mode::PlayOn, 0});
        from = m.time();
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return from;
}

}  // namespace testsupport
