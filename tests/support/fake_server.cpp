/*
 * Reads recorded transcripts, plays a scripted UDP server and runs child programs with a time
 * limit. FakeServer binds its sockets when constructed, and start() launches one thread that
 * records what arrives, waits for the first login and then sends the script step by step. That
 * thread shares the received list and the done flag with the test through mutex_, and changed_
 * wakes wait_until(). The destructor ends the thread with a byte on a pipe. RunProgram() stands
 * apart: it spawns a process, collects its standard output in a file and reaps it.
 */
#include "support/fake_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "support/shell.h"
#include "support/temp_dir.h"

extern char** environ;

namespace testsupport {

std::vector<TranscriptLine> ReadTranscript(const std::string& name) {
  std::vector<TranscriptLine> lines;
  std::ifstream in(std::string(TRANSCRIPT_DIR) + "/" + name);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TranscriptLine entry;
    fields >> entry.seconds >> entry.direction;
    // Lines that don't open with a number and a character are skipped. From "0.012 < (init l 1)"
    // come 0.012, '<' and "(init l 1)".
    if (!fields) continue;
    fields.get();  // the blank before the message
    std::getline(fields, entry.text);
    lines.push_back(entry);
  }
  return lines;
}

std::vector<std::string> ParameterMessages(const std::vector<TranscriptLine>& lines) {
  std::vector<std::string> out;
  for (const TranscriptLine& line : lines) {
    if (line.direction != '<') continue;
    // The first body or visual message ends the start-up part, so parameter messages after it
    // don't count.
    if (line.text.rfind("(sense_body", 0) == 0 || line.text.rfind("(see", 0) == 0) break;
    if (line.text.rfind("(server_param", 0) == 0 || line.text.rfind("(player_param", 0) == 0 ||
        line.text.rfind("(player_type", 0) == 0) {
      out.push_back(line.text);
    }
  }
  return out;
}

namespace {

int bind_loopback(int* port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 has the kernel choose a free port, which getsockname() reads back.
  addr.sin_port = 0;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

FakeServer::FakeServer() {
  listen_fd_ = bind_loopback(&listen_port_);
  reply_fd_ = bind_loopback(&reply_port_);
  foreign_fd_ = bind_loopback(&foreign_port_);
  if (pipe(wake_pipe_) != 0) std::abort();
}

FakeServer::~FakeServer() {
  if (thread_.joinable()) {
    char stop = 'x';
    // poll() may be waiting without a timeout, so a byte on the pipe wakes it; the join comes
    // before the descriptors are closed.
    if (write(wake_pipe_[1], &stop, 1) != 1) std::abort();
    thread_.join();
  }
  for (int fd : {listen_fd_, reply_fd_, foreign_fd_, wake_pipe_[0], wake_pipe_[1]}) close(fd);
}

void FakeServer::start() { thread_ = std::thread([this] { run(); }); }

std::vector<FakeServer::Received> FakeServer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

bool FakeServer::script_done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return script_done_;
}

bool FakeServer::wait_until(const std::function<bool(const std::vector<Received>&)>& pred,
                            std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // pred runs with mutex_ held, so it must use its argument and not call received() or
  // script_done().
  return changed_.wait_for(lock, timeout, [&] { return pred(received_); });
}

void FakeServer::record(int fd, bool at_reply_port) {
  char buffer[9000];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (n < 0) return;
  std::string bytes(buffer, static_cast<size_t>(n));
  bool is_login = !at_reply_port &&
                  (bytes.rfind("(init", 0) == 0 || bytes.rfind("(reconnect", 0) == 0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back({bytes, at_reply_port});
    // The first login fixes where replies go; later ones are recorded but neither move the address
    // nor restart the script.
    if (is_login && !have_client_) {
      std::memcpy(client_addr_, &from, sizeof from);
      have_client_ = true;
    }
  }
  changed_.notify_all();
}

void FakeServer::send_to_client(int fd, const std::string& text) {
  sockaddr_in to{};
  // Read without the lock, as record() writes the address on this same thread.
  std::memcpy(&to, client_addr_, sizeof to);
  size_t length = text.empty() ? 0 : text.size() + 1;  // the server's NUL
  sendto(fd, text.c_str(), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void FakeServer::run() {
  using Clock = std::chrono::steady_clock;
  std::deque<Step> pending;
  bool started = false;
  Clock::time_point next = Clock::now();
  for (;;) {
    // With nothing left to send, poll() waits until a datagram or the wake byte comes.
    int timeout_ms = -1;
    if (!pending.empty()) {
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
      timeout_ms = wait.count() < 0 ? 0 : static_cast<int>(wait.count());
    }
    pollfd fds[3] = {{listen_fd_, POLLIN, 0}, {reply_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    int ready = poll(fds, 3, timeout_ms);
    if (ready > 0) {
      if (fds[2].revents) return;
      if (fds[0].revents & POLLIN) record(listen_fd_, false);
      if (fds[1].revents & POLLIN) record(reply_fd_, true);
    }
    bool client_known;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      client_known = have_client_;
    }
    if (client_known && !started) {
      started = true;
      // With an empty init_reply the parameters and cycles are left out too, and the script counts
      // as done at once.
      if (!init_reply.empty()) {
        pending.push_back({0, init_reply, false});
        for (const std::string& text : parameter_messages) pending.push_back({0, text, false});
        for (const Step& step : cycles) pending.push_back(step);
      }
      if (pending.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_done_ = true;
      }
      next = Clock::now() + std::chrono::milliseconds(pending.empty() ? 0 : pending.front().delay_ms);
    }
    while (!pending.empty() && Clock::now() >= next) {
      Step step = pending.front();
      pending.pop_front();
      send_to_client(step.from_foreign_port ? foreign_fd_ : reply_fd_, step.text);
      if (pending.empty()) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          script_done_ = true;
        }
        changed_.notify_all();
      } else {
        // Adds to the due time and not to the present, so lateness doesn't build up: with steps
        // 100 ms apart, one sent at 107 still leaves the next due at 200.
        next += std::chrono::milliseconds(pending.front().delay_ms);
      }
    }
  }
}

std::vector<std::string> PlayerArgs(int port, const std::string& team) {
  return {"-host", "127.0.0.1", "-port", std::to_string(port), "-team_name", team};
}

PlayerRun RunPlayer(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  return RunProgram(std::string(BINARY_DIR) + "/player", args, timeout);
}

PlayerRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout, const std::string& workdir) {
  PlayerRun run;
  // Made even when workdir is given, since the output file lives here.
  const TempDir dir("player-run");
  const std::string out_path = dir.Path("stdout.txt");

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A file can't fill up like a pipe nobody reads, which would block the child until the timeout.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, (workdir.empty() ? dir.dir() : workdir).c_str());
  auto begin = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn gives the default result: status -1, not timed out, no output.
  if (spawned != 0) return run;

  int status = 0;
  for (;;) {
    // WNOHANG returns at once while the child runs, so the loop can watch the time limit, with a
    // 10 ms sleep between checks.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() - begin > timeout) {
      kill(pid, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      waitpid(pid, &status, 0);
      run.timed_out = true;
      break;
    }
    usleep(10000);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (!run.timed_out) run.exit_status = ExitStatus(status);
  std::ifstream in(out_path);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

}  // namespace testsupport
