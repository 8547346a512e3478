// The server model behind UDP sockets on loopback, for tests that run real player
// processes. Like the real server it listens on one port for (init ...) and
// (reconnect ...), and answers each client from a socket and port of its own, to which
// the client then sends everything else. Time runs on the wall clock, scaled: step_ms
// wall milliseconds make one simulator step.
#ifndef SERVERMODEL_UDP_SERVER_H
#define SERVERMODEL_UDP_SERVER_H

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "servermodel/model.h"

namespace servermodel {

struct UdpConfig {
  Config model;
  int port = 0;                  // listen port on 127.0.0.1; 0 picks a free one
  int step_ms = 100;             // wall time of one simulator step (100 = real time)
  int stop_cycle = -1;           // stop once the game time reaches it; -1: never
  bool stop_at_time_over = true;
  int steps_after_time_over = 0; // steps still run after time_over before stopping
};

class UdpServer {
public:
  explicit UdpServer(const UdpConfig& config);
  ~UdpServer();
  UdpServer(const UdpServer&) = delete;
  UdpServer& operator=(const UdpServer&) = delete;

  // Binds the listen socket and starts the server thread; false (and *error) on failure.
  bool start(std::string* error = nullptr);
  int port() const { return port_; }
  // Ends the run now and joins the thread.
  void stop();
  // Waits until the run ends by itself (stop cycle or time_over); false on timeout.
  bool wait_finished(int timeout_ms);
  bool finished() const { return finished_; }

  // Copies taken under the lock; safe while the server runs.
  std::vector<CycleRecord> record() const;
  std::vector<CommandRecord> commands() const;
  int datagrams_dropped() const;   // datagrams that were not commands of a known client
  // Runs f on the model under the lock (scene set-up, kick_off(), reading the state).
  void with_model(const std::function<void(Model&)>& f);

private:
  struct Client {
    int fd = -1;
    sockaddr_in addr{};
    int player = -1;
  };
  void run();
  void handle_listen();
  void handle_client(Client& c);
  void send_to(int fd, const sockaddr_in& to, const std::string& text);
  Client* client_of_player(int id);

  UdpConfig config_;
  Model model_;
  mutable std::mutex mutex_;
  std::condition_variable done_cv_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  int listen_fd_ = -1;
  int port_ = 0;
  std::vector<Client> clients_;
  Client pending_;      // the client being admitted while the model answers its init
  int dropped_ = 0;
};

}  // namespace servermodel

#endif
