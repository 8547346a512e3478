// The server model over UDP on loopback: the init handshake from a port of the client's
// own, and a few cycles played by a scripted client.
#include "servermodel/udp_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

using namespace servermodel;

namespace {

// A bare UDP client on loopback.
class Client {
public:
  Client() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~Client() { ::close(fd_); }
  void send(int port, const std::string& text) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::sendto(fd_, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // Waits up to timeout_ms for one datagram; returns false on timeout.
  bool receive(std::string* text, int* from_port, int timeout_ms = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[8192];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) return false;
    text->assign(buf, static_cast<std::size_t>(n));
    ends_with_nul_ = !text->empty() && text->back() == '\0';
    while (!text->empty() && text->back() == '\0') text->pop_back();
    *from_port = ntohs(from.sin_port);
    return true;
  }
  bool ends_with_nul() const { return ends_with_nul_; }

private:
  int fd_ = -1;
  bool ends_with_nul_ = false;
};

}  // namespace

TEST(ServerModelUdp, InitRepliesFromAPortOfItsOwnAndPlaysCycles) {
  UdpConfig c;
  c.step_ms = 20;
  c.model.kick_off_steps = 5;
  c.stop_cycle = 25;
  UdpServer server(c);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  ASSERT_GT(server.port(), 0);

  // A bad team name is refused from the listen port itself.
  Client bad;
  bad.send(server.port(), "(init Bad-Name!x (version 9.2))");
  std::string text;
  int from = 0;
  ASSERT_TRUE(bad.receive(&text, &from));
  EXPECT_EQ(text, "(error illegal_teamname_or_too_long_teamname)");
  EXPECT_EQ(from, server.port());

  Client player;
  player.send(server.port(), "(init Alpha (version 9.2))");
  ASSERT_TRUE(player.receive(&text, &from));
  EXPECT_EQ(text, "(init l 1 before_kick_off)");
  EXPECT_TRUE(player.ends_with_nul());
  const int own_port = from;
  EXPECT_NE(own_port, server.port());
  int params = 0;
  while (params < 20 && player.receive(&text, &from)) {
    if (text.compare(0, 13, "(server_param") == 0 || text.compare(0, 13, "(player_param") == 0 ||
        text.compare(0, 12, "(player_type") == 0) {
      ++params;
      EXPECT_EQ(from, own_port);
    }
  }
  EXPECT_EQ(params, 20);

  // A second init from the registered socket to the listen port is refused from the own port.
  player.send(server.port(), "(init Alpha (version 9.2))");
  player.send(own_port, "(move -10 5)");
  bool refused = false, kicked_off = false;
  int sense_bodies = 0, last_time = -1;
  // Reads until the server has finished and every datagram it sent has been read: on a
  // busy machine the client may lag some cycles behind the server's steps.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!player.receive(&text, &from, 200)) {
      if (server.finished()) break;
      continue;
    }
    EXPECT_EQ(from, own_port) << text;
    if (text == "(error only_init_allowed_on_init_port)") refused = true;
    if (text.find("referee kick_off_l") != std::string::npos) kicked_off = true;
    if (text.compare(0, 12, "(sense_body ") == 0) {
      ++sense_bodies;
      last_time = std::atoi(text.c_str() + 12);
      player.send(own_port, kicked_off ? "(dash 100)" : "(turn 10)");
    }
  }
  ASSERT_TRUE(server.wait_finished(5000));
  server.stop();
  EXPECT_TRUE(refused);
  EXPECT_TRUE(kicked_off);
  EXPECT_GE(sense_bodies, 25);
  EXPECT_GE(last_time, 24);

  // The ground truth and the command log agree with what the client did.
  std::vector<CycleRecord> rec = server.record();
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec.back().time, 25);
  const Player& p = rec.back().players.at(0);
  EXPECT_GT(p.pos.x, -10.0);  // it ran forward after the kick-off
  EXPECT_GT(p.dash_count, 10);
  std::vector<CommandRecord> log = server.commands();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().text, "(move -10 5)");
  EXPECT_EQ(log.front().time, 0);
  // Each cycle executes at most one body command, and a command that arrives after the
  // last step is logged but never executed; under load two dashes can land in one cycle.
  std::set<int> dash_cycles;
  for (const CommandRecord& r : log)
    if (r.text == "(dash 100)" && r.time < rec.back().time) dash_cycles.insert(r.time);
  EXPECT_EQ(static_cast<int>(dash_cycles.size()), p.dash_count);
}

TEST(ServerModelUdp, ByeAndReconnect) {
  UdpConfig c;
  c.step_ms = 20;
  c.model.kick_off_steps = 0;
  UdpServer server(c);
  ASSERT_TRUE(server.start());
  Client a;
  a.send(server.port(), "(init Alpha (version 9.2))");
  std::string text;
  int from = 0;
  ASSERT_TRUE(a.receive(&text, &from));
  int first_port = from;
  a.send(first_port, "(dash 50)");
  a.send(first_port, "(bye)");
  // Drain until the messages stop.
  while (a.receive(&text, &from, 100)) {
  }
  a.send(first_port, "(dash 50)");
  EXPECT_FALSE(a.receive(&text, &from, 100));
  a.send(server.port(), "(reconnect Alpha 1)");
  ASSERT_TRUE(a.receive(&text, &from));
  EXPECT_EQ(text, "(reconnect l before_kick_off)");
  EXPECT_NE(from, server.port());
  EXPECT_NE(from, first_port);
  bool counted = false;
  for (int i = 0; i < 200 && !counted; ++i)
    if (a.receive(&text, &from) && text.compare(0, 11, "(sense_body") == 0)
      counted = text.find("(dash 1)") != std::string::npos;
  EXPECT_TRUE(counted);
  server.stop();
}
