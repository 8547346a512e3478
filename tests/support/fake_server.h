// A scripted stand-in for the simulation server on loopback, for tests.
//
// It listens on a port of its own (bound to port 0, so parallel tests never collide).
// When an init (or reconnect) command arrives there, it answers from a fresh port, as
// the real server does, sends the parameter messages from that port and then plays its
// scripted stream of cycles. It records every datagram the client sends, on either port.
#ifndef TESTS_SUPPORT_FAKE_SERVER_H
#define TESTS_SUPPORT_FAKE_SERVER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// One line of a server transcript: seconds since the client started, '<' for a datagram
// the client received and '>' for one it sent, the text without its NUL.
struct TranscriptLine {
  double seconds;
  char direction;
  std::string text;
};

// Reads a transcript file from TRANSCRIPT_DIR; an unreadable file gives no lines.
std::vector<TranscriptLine> ReadTranscript(const std::string& name);

// The parameter messages that follow the init reply in a transcript (server_param,
// player_param and the player_type messages), in order.
std::vector<std::string> ParameterMessages(const std::vector<TranscriptLine>& lines);

class FakeServer {
 public:
  // One datagram of the scripted stream.
  struct Step {
    int delay_ms;                  // pause before it, after the previous step
    std::string text;              // sent with a trailing NUL; empty: an empty datagram
    bool from_foreign_port = false;  // sent from a third port of this host instead
  };

  // One datagram the client sent.
  struct Received {
    std::string bytes;     // exactly as received, the trailing NUL included
    bool at_reply_port;    // arrived at the reply port (else at the listening port)
  };

  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return listen_port_; }
  int reply_port() const { return reply_port_; }
  int foreign_port() const { return foreign_port_; }

  // The script; set before start(). An empty init reply means the init goes unanswered.
  std::string init_reply = "(init l 1 before_kick_off)";
  std::vector<std::string> parameter_messages;
  std::vector<Step> cycles;

  // Starts answering and recording. The script runs once, then the server falls silent
  // (and keeps recording) until it is destroyed.
  void start();

  std::vector<Received> received() const;
  // Waits until pred holds over the datagrams received, or the timeout passes.
  bool wait_until(const std::function<bool(const std::vector<Received>&)>& pred,
                  std::chrono::milliseconds timeout) const;
  bool script_done() const;

 private:
  void run();
  void record(int fd, bool at_reply_port);
  void send_to_client(int fd, const std::string& text);

  int listen_fd_ = -1, reply_fd_ = -1, foreign_fd_ = -1;
  int listen_port_ = 0, reply_port_ = 0, foreign_port_ = 0;
  int wake_pipe_[2] = {-1, -1};
  bool have_client_ = false;
  unsigned char client_addr_[16] = {};  // the client's sockaddr_in
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Received> received_;
  bool script_done_ = false;
  std::thread thread_;
};

// The result of running the player program.
struct PlayerRun {
  int exit_status = -1;  // the exit status, or -1 when it did not exit by itself
  bool timed_out = false;
  std::string output;    // its standard output
  double seconds = 0;    // how long it ran
};

// Runs BINARY_DIR/player with the arguments, in a fresh working directory under the
// system's temporary directory, and kills it after the timeout.
PlayerRun RunPlayer(const std::vector<std::string>& args, std::chrono::milliseconds timeout);
// The same for any program, in the working directory given (a fresh one when empty).
PlayerRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout, const std::string& workdir = "");

// The options of a test player against a server on this port: loopback host, team name
// Alpha, logs off.
std::vector<std::string> PlayerArgs(int port, const std::string& team = "Alpha");

}  // namespace testsupport

#endif
