/*
 * Puts a Model behind loopback UDP sockets and runs it on a background thread against the wall
 * clock. Each pass of run() first advances the model to the present, then checks the stop
 * conditions, then polls the listen and client sockets until the next model event is due. Text the
 * model sends comes back through the callback set in the constructor, which finds the player's
 * socket. mutex_ guards the model, the client list and the drop counter, and is released while
 * polling so that test threads can get in.
 */
#include "servermodel/udp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace servermodel {

namespace {

int open_socket(int port, std::string* error) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    if (error) *error = std::string("bind: ") + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
  return fd;
}

int bound_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) < 0) return 0;
  return ntohs(a.sin_port);
}

// The port has to match too, since clients on loopback can share one IP address.
bool same_address(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Reads one datagram; false when none is waiting.
bool receive_one(int fd, std::string* text, sockaddr_in* from) {
  char buf[8192];
  socklen_t len = sizeof *from;
  ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(from), &len);
  if (n < 0) return false;
  text->assign(buf, static_cast<std::size_t>(n));
  while (!text->empty() && (text->back() == '\0' || text->back() == '\n')) text->pop_back();
  return true;
}

}  // namespace

UdpServer::UdpServer(const UdpConfig& config) : config_(config), model_(config.model) {
  // A step of 0 would make the time scale 0, and run() divides by it.
  if (config_.step_ms < 1) config_.step_ms = 1;
  // Runs inside model calls, so mutex_ is already held once the server thread is going; taking it
  // here would deadlock.
  model_.set_sender([this](int id, const std::string& text) {
    Client* c = client_of_player(id);
    if (c) send_to(c->fd, c->addr, text);
  });
}

UdpServer::~UdpServer() {
  // The thread polls these descriptors, so it is joined before they are closed.
  stop();
  for (Client& c : clients_)
    if (c.fd >= 0) ::close(c.fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

bool UdpServer::start(std::string* error) {
  if (listen_fd_ >= 0) return true;
  listen_fd_ = open_socket(config_.port, error);
  if (listen_fd_ < 0) return false;
  port_ = bound_port(listen_fd_);
  thread_ = std::thread([this] { run(); });
  return true;
}

void UdpServer::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool UdpServer::wait_finished(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // run() sets finished_ and notifies under mutex_, so a wake-up can't slip in between the test
  // and the wait. A run ended by stop() also gives true.
  return done_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return finished_.load(); });
}

std::vector<CycleRecord> UdpServer::record() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.record();
}

std::vector<CommandRecord> UdpServer::commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.commands();
}

int UdpServer::datagrams_dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

// f must not call record(), commands() or another locking method of this server, because
// std::mutex is not recursive.
void UdpServer::with_model(const std::function<void(Model&)>& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  f(model_);
}

UdpServer::Client* UdpServer::client_of_player(int id) {
  // connect() has not returned the id yet, so whatever id the model names goes to the pending
  // client.
  if (pending_.fd >= 0 && pending_.player < 0) return &pending_;  // answering its init
  for (Client& c : clients_)
    if (c.player == id && c.fd >= 0) return &c;
  return nullptr;
}

void UdpServer::send_to(int fd, const sockaddr_in& to, const std::string& text) {
  // The server ends every datagram with a NUL.
  ::sendto(fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void UdpServer::handle_listen() {
  std::string text;
  sockaddr_in from{};
  while (receive_one(listen_fd_, &text, &from)) {
    Client* known = nullptr;
    for (Client& c : clients_)
      if (c.fd >= 0 && same_address(c.addr, from)) known = &c;
    bool is_init = text.compare(0, 5, "(init") == 0;
    if (known && is_init) {
      send_to(known->fd, known->addr, "(error only_init_allowed_on_init_port)");
      continue;
    }
    std::string error;
    pending_ = Client();
    pending_.fd = open_socket(0, &error);
    pending_.addr = from;
    if (pending_.fd < 0) {
      ++dropped_;
      continue;
    }
    int id = model_.connect(text, &error);
    if (id < 0) {
      ::close(pending_.fd);
      pending_ = Client();
      // The refusal leaves from the listen port, because the socket made for this client is
      // already closed.
      send_to(listen_fd_, from, error);
      continue;
    }
    pending_.player = id;
    for (Client& c : clients_)  // a reconnect replaces the old socket
      if (c.player == id && c.fd >= 0) {
        ::close(c.fd);
        c.fd = -1;
      }
    // The list takes over the descriptor, so pending_ is reset without closing it.
    clients_.push_back(pending_);
    pending_ = Client();
  }
}

void UdpServer::handle_client(Client& c) {
  std::string text;
  sockaddr_in from{};
  // Handling a message may close the socket and set fd to -1, which ends the loop.
  while (c.fd >= 0 && receive_one(c.fd, &text, &from)) {
    c.addr = from;  // follow the client
    model_.receive(c.player, text);
    if (!model_.player(c.player).on_field) {  // (bye)
      ::close(c.fd);
      c.fd = -1;
    }
  }
}

void UdpServer::run() {
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  const double sim_step_ms = model_.sp().simulator_step > 0 ? model_.sp().simulator_step : 100.0;
  // With step_ms 10 and a simulator step of 100 the factor is 0.1: 5000 wall microseconds bring
  // the model to 50000.
  const double wall_per_model_us = config_.step_ms / sim_step_ms;  // wall us per model us
  int after_time_over = 0;
  int last_time_over_step = -1;
  while (!stop_) {
    std::vector<pollfd> fds;
    std::int64_t next_event;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto wall_us = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - t0).count();
      model_.run_until(static_cast<std::int64_t>(static_cast<double>(wall_us) / wall_per_model_us));
      bool done = config_.stop_cycle >= 0 && model_.time() >= config_.stop_cycle;
      if (config_.stop_at_time_over && model_.time_over()) {
        int steps = static_cast<int>(model_.record().size());
        // Counts from the first pass that sees time over: with 6000 records then and
        // steps_after_time_over 2, the run ends once there are 6002. With 0 it ends at once.
        if (last_time_over_step < 0) last_time_over_step = steps;
        after_time_over = steps - last_time_over_step;
        if (after_time_over >= config_.steps_after_time_over) done = true;
      }
      if (done) {
        finished_ = true;
        done_cv_.notify_all();
        break;
      }
      next_event = model_.next_event_us();
      fds.push_back({listen_fd_, POLLIN, 0});
      for (const Client& c : clients_)
        if (c.fd >= 0) fds.push_back({c.fd, POLLIN, 0});
    }
    auto due = t0 + std::chrono::microseconds(static_cast<std::int64_t>(static_cast<double>(next_event) * wall_per_model_us));
    auto wait = std::chrono::duration_cast<std::chrono::microseconds>(due - clock::now()).count();
    // Rounds up, so 1200 us waits 2 ms; rounding down would wake early and spin on zero timeouts.
    int timeout_ms = wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
    if (timeout_ms > 50) timeout_ms = 50;  // notice stop() soon
    int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    if (ready <= 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const pollfd& p : fds) {
      if (!(p.revents & POLLIN)) continue;
      if (p.fd == listen_fd_) {
        handle_listen();
        continue;
      }
      // Clients are looked up again by descriptor, because handle_listen() may have added some or
      // closed some since fds was filled.
      for (std::size_t i = 0; i < clients_.size(); ++i)
        if (clients_[i].fd == p.fd) handle_client(clients_[i]);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  done_cv_.notify_all();
}

}  // namespace servermodel
