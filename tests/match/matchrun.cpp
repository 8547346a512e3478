#include "match/matchrun.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace matchrun {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Follows the server's message log as it grows (the server flushes it every step): the
// players that have connected and whether time is over.
class MessageLogWatch {
 public:
  explicit MessageLogWatch(std::string path) : path_(std::move(path)) {}

  bool Exists() const {
    struct stat st;
    return stat(path_.c_str(), &st) == 0;
  }

  void Update() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    in.seekg(offset_);
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
      const std::streamsize got = in.gcount();
      offset_ += got;
      partial_.append(buf, static_cast<size_t>(got));
      size_t start = 0;
      for (size_t nl = partial_.find('\n'); nl != std::string::npos;
           nl = partial_.find('\n', start)) {
        Line(partial_.substr(start, nl - start));
        start = nl + 1;
      }
      partial_.erase(0, start);
    }
  }

  int connected() const { return connected_; }
  bool time_over() const { return time_over_; }

 private:
  void Line(const std::string& line) {
    // "T,S\tRecv Team_N: (init ...)": the server took the player and named it.
    const size_t recv = line.find("\tRecv ");
    if (recv != std::string::npos && line.find(": (init ", recv) != std::string::npos) ++connected_;
    if (line.find("\t(referee time_over)") != std::string::npos) time_over_ = true;
  }

  std::string path_;
  std::streamoff offset_ = 0;
  std::string partial_;
  int connected_ = 0;
  bool time_over_ = false;
};

bool Executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A child process with its output in files.
struct Child {
  std::string name;
  pid_t pid = -1;
  std::string out_path, err_path;
  bool ended = false;
  int wait_status = 0;
  Clock::time_point end_time;
};

// Starts argv[0] in `dir` with stdout and stderr to the child's files and stdin from
// /dev/null; `env` entries ("NAME=value") are set in the child only.
bool Start(Child* c, const std::string& dir, std::vector<std::string> args,
           const std::vector<std::string>& env) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(c->out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(c->err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  c->pid = pid;
  return true;
}

// Notes whether the child has ended, without waiting.
void Poll(Child* c) {
  if (c->pid <= 0 || c->ended) return;
  int status = 0;
  if (waitpid(c->pid, &status, WNOHANG) == c->pid) {
    c->ended = true;
    c->wait_status = status;
    c->end_time = Clock::now();
  }
}

void Kill(Child* c, int sig) {
  if (c->pid > 0 && !c->ended) kill(c->pid, sig);
}

// Waits up to `seconds` for the child to end.
bool WaitFor(Child* c, double seconds) {
  const auto t0 = Clock::now();
  while (!c->ended && SecondsSince(t0) < seconds) {
    Poll(c);
    if (!c->ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return c->ended;
}

// Ends the child for good: a signal, then SIGKILL if it does not go.
void Stop(Child* c, int sig) {
  Poll(c);
  if (c->pid <= 0 || c->ended) return;
  Kill(c, sig);
  if (!WaitFor(c, 3)) {
    Kill(c, SIGKILL);
    WaitFor(c, 5);
  }
}

// A text value in the server's option syntax: in single quotes, a quote inside escaped
// with a backslash. The server joins its arguments into one line of that syntax and puts
// an argument that holds a space in quotes as a whole, which it then cannot read as
// "name=value"; so a value that may hold a space (a folder) goes as an argument of its
// own after "name=", in these quotes.
std::string ServerText(const std::string& value) {
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// The environment a player gets on top of the test's: sanitizer reports go to the
// player's stderr, and the first one ends the player with an error.
std::vector<std::string> PlayerEnvironment() {
  std::vector<std::string> env;
  if (std::getenv("ASAN_OPTIONS") == nullptr)
    env.push_back("ASAN_OPTIONS=detect_leaks=1:abort_on_error=1");
  if (std::getenv("UBSAN_OPTIONS") == nullptr)
    env.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1");
  return env;
}

}  // namespace

std::string FindServer(std::string* why) {
  if (const char* named = std::getenv("RCSSSERVER"); named != nullptr && *named != '\0') {
    if (Executable(named)) return named;
    *why = std::string("RCSSSERVER names ") + named + ", which is not an executable file";
    return "";
  }
  if (const char* path = std::getenv("PATH")) {
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      if (dir.empty()) continue;
      const std::string candidate = dir + "/rcssserver";
      if (Executable(candidate)) return candidate;
    }
  }
  *why = "no simulation server: RCSSSERVER is not set and rcssserver is not on PATH";
  return "";
}

bool EnterPrivateNetwork(std::string* why) {
  if (unshare(CLONE_NEWNET) != 0) {
    *why = std::string("cannot make a network namespace: ") + std::strerror(errno);
    return false;
  }
  // A new namespace has loopback down.
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    *why = std::string("no socket in the new namespace: ") + std::strerror(errno);
    return false;
  }
  struct ifreq req;
  std::memset(&req, 0, sizeof req);
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
  if (up) {
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP | IFF_RUNNING);
    up = ioctl(fd, SIOCSIFFLAGS, &req) == 0;
  }
  if (!up) *why = std::string("cannot bring loopback up: ") + std::strerror(errno);
  close(fd);
  return up;
}

int FreePorts() {
  // Ask the system for a free port, then check that the next two are free as well.
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::vector<int> fds;
    int base = 0;
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      if (fd < 0) return 0;
      fds.push_back(fd);
      sockaddr_in a;
      std::memset(&a, 0, sizeof a);
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(k == 0 ? 0 : base + k));
      ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      if (ok && k == 0) {
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        base = ntohs(a.sin_port);
        ok = base > 0 && base < 65000;
      }
    }
    for (int fd : fds) close(fd);
    if (ok) return base;
  }
  return 0;
}

Result Play(const Config& config) {
  Result result;
  const std::string& dir = config.out_dir;
  mkdir(dir.c_str(), 0755);
  const std::string conf_dir = dir + "/rcssconf";
  mkdir(conf_dir.c_str(), 0755);
  for (const char* old : {"match.rcg", "match.rcl", "server.out", "server.err"})
    std::remove((dir + "/" + old).c_str());
  result.rcg = dir + "/match.rcg";
  result.rcl = dir + "/match.rcl";

  // The server: half_time counts seconds of its own clock, one half lasting
  // cycles / 2 steps; kick-off follows as soon as all 22 have connected (connect_wait is
  // only the limit for a slow start).
  const int step = config.step_ms;
  const int half_ms = config.cycles / 2 * step;
  const std::string p = std::to_string(config.port);
  std::vector<std::string> server_args = {
      config.server,
      "server::synch_mode=false",
      "server::auto_mode=true",
      "server::half_time=" + std::to_string((half_ms + 999) / 1000),
      "server::nr_normal_halfs=2",
      "server::nr_extra_halfs=0",
      "server::penalty_shoot_outs=false",
      "server::simulator_step=" + std::to_string(step),
      "server::sense_body_step=" + std::to_string(step),
      "server::send_step=" + std::to_string(step * 3 / 2),
      "server::connect_wait=" + std::to_string(60000 / step),
      "server::port=" + p,
      "server::coach_port=" + std::to_string(config.port + 1),
      "server::olcoach_port=" + std::to_string(config.port + 2),
      "server::game_log_dir=", ServerText(dir),
      "server::text_log_dir=", ServerText(dir),
      "server::game_log_fixed=true",
      "server::text_log_fixed=true",
      "server::game_log_fixed_name=match",
      "server::text_log_fixed_name=match",
      "server::game_log_compression=0",
      "server::text_log_compression=0"};
  Child server;
  server.name = "server";
  server.out_path = dir + "/server.out";
  server.err_path = dir + "/server.err";
  const auto t0 = Clock::now();
  if (!Start(&server, dir, server_args, {"RCSS_CONF_DIR=" + conf_dir})) {
    result.error = "cannot start the server";
    return result;
  }

  std::vector<Child> players;
  auto finish = [&](const std::string& error) {
    result.error = error;
    for (Child& c : players) Stop(&c, SIGKILL);
    Stop(&server, SIGINT);
  };
  MessageLogWatch log(result.rcl);
  // Waits until `done` holds; false when the server ended or the time ran out.
  auto await_server = [&](auto done, double seconds) {
    const auto from = Clock::now();
    while (SecondsSince(from) < seconds) {
      log.Update();
      if (done()) return true;
      Poll(&server);
      if (server.ended) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  // The server opens its logs once it listens on its ports.
  if (!await_server([&] { return log.Exists(); }, 20)) {
    finish("the server did not start: " + ReadFile(server.err_path));
    return result;
  }

  // The players, one at a time, so that the server gives each the number of its option
  // file: number 1 (the goalkeeper) connects first.
  const std::vector<std::string> env = PlayerEnvironment();
  for (int side = 0; side < 2; ++side) {
    for (int n = 1; n <= 11; ++n) {
      Child c;
      const std::string tag = std::string(side == 0 ? "left-" : "right-") + std::to_string(n);
      c.name = (config.team_names[side].empty() ? std::string(side == 0 ? "left" : "right")
                                                : config.team_names[side]) +
               " " + std::to_string(n);
      c.out_path = dir + "/" + tag + ".out";
      c.err_path = dir + "/" + tag + ".err";
      std::vector<std::string> args = {config.player, "-file", "data/team.conf", "-file",
                                       "data/player" + std::to_string(n) + ".conf",
                                       "-host", "127.0.0.1", "-port", p};
      if (!config.team_names[side].empty()) {
        args.push_back("-team_name");
        args.push_back(config.team_names[side]);
      }
      if (n == 1) {
        args.push_back("-goalie");
        args.push_back("on");
      }
      if (!Start(&c, config.root, args, env)) {
        finish("cannot start " + c.name);
        return result;
      }
      players.push_back(c);
      const int connected = side * 11 + n;
      if (!await_server([&] { return log.connected() >= connected; }, 30)) {
        Poll(&players.back());
        finish(c.name + " did not connect within 30 s" +
               (players.back().ended ? " (it ended: " + ReadFile(c.err_path) + ")" : ""));
        return result;
      }
    }
  }

  // Time over: the referee's decision in the message log; the server then waits a few
  // steps before it ends.
  const double left = config.wall_seconds - SecondsSince(t0);
  const bool over = await_server([&] {
    for (Child& c : players) Poll(&c);
    return log.time_over();
  }, left > 0 ? left : 0);
  const Clock::time_point over_time = Clock::now();
  result.seconds = SecondsSince(t0);
  if (!over) {
    finish(server.ended ? "the server ended before time over"
                        : "no time over within " + std::to_string(config.wall_seconds) + " s");
    return result;
  }

  // Every player should now end by itself.
  while (SecondsSince(over_time) < config.end_seconds) {
    bool all = true;
    for (Child& c : players) {
      Poll(&c);
      all = all && c.ended;
    }
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (Child& c : players) {
    matchlog::ProcessEnd e;
    e.name = c.name;
    Poll(&c);
    e.ended = c.ended;
    if (c.ended) {
      e.exited = WIFEXITED(c.wait_status);
      e.status = e.exited ? WEXITSTATUS(c.wait_status)
                          : (WIFSIGNALED(c.wait_status) ? WTERMSIG(c.wait_status) : -1);
      e.seconds_after_time_over = std::chrono::duration<double>(c.end_time - over_time).count();
    } else {
      Stop(&c, SIGKILL);
    }
    e.output = ReadFile(c.out_path) + ReadFile(c.err_path);
    result.players.push_back(e);
  }
  // The server ends by itself after its game-over wait; it has written its logs by then.
  if (!WaitFor(&server, 20)) {
    Stop(&server, SIGINT);
    result.error = "the server did not end after time over";
  }
  return result;
}

}  // namespace matchrun
