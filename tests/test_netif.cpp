// The UDP link on loopback: what goes out, what is taken in, and from whom.
#include "runtime/netif.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

// A plain UDP socket standing for one port of the server.
struct Peer {
  int fd = -1;
  int port = 0;
  explicit Peer(const char* address = "127.0.0.1", int at_port = 0) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_aton(address, &addr.sin_addr);
    addr.sin_port = htons(static_cast<std::uint16_t>(at_port));
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~Peer() { close(fd); }
  // Receives one datagram (with its source port), or "" after the timeout.
  std::string receive(int timeout_ms = 2000, sockaddr_in* from = nullptr) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return "";
    char buffer[10000];
    sockaddr_in source{};
    socklen_t len = sizeof source;
    ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &len);
    if (from != nullptr) *from = source;
    return std::string(buffer, n < 0 ? 0 : static_cast<size_t>(n));
  }
  void send_to(const sockaddr_in& to, const std::string& bytes) {
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
};

// The client's address as the server sees it: the first datagram it sends.
sockaddr_in client_address(Socket* link, Peer& server) {
  Network::send_message("(hello)", link);
  sockaddr_in from{};
  EXPECT_EQ(server.receive(2000, &from), std::string("(hello)", 8));
  return from;
}

int command_port_after(Socket* link, Peer& a, Peer& b) {
  Network::send_message("(probe)", link);
  if (!a.receive(300).empty()) return a.port;
  if (!b.receive(300).empty()) return b.port;
  return -1;
}

TEST(Network, CommandGoesOutWithItsNulByte) {
  Peer server;
  Socket* link = Network::init_connection("127.0.0.1", server.port);
  ASSERT_NE(link, nullptr);
  Network::send_message("(dash 100.00)", link);  // 13 characters
  EXPECT_EQ(server.receive(), std::string("(dash 100.00)\0", 14));
  Network::send_message(nullptr, link);
  Network::send_message("(x)", nullptr);
  Network::close_connection(link);
  delete link;
}

TEST(Network, HostNamesResolveAndBadOnesAreRefused) {
  Peer server;
  Socket* named = Network::init_connection("localhost", server.port);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->server_host.load(), htonl(INADDR_LOOPBACK));
  Network::close_connection(named);
  delete named;
  EXPECT_EQ(Network::init_connection("no-such-host.invalid", server.port), nullptr);
  EXPECT_EQ(Network::init_connection("", server.port), nullptr);
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link = Network::init_connection("127.0.0.1", init_port.port);
    ASSERT_NE(link, nullptr);
    client = client_address(link, init_port);
  }
  void TearDown() override {
    Network::close_connection(link);
    delete link;
  }
  Peer init_port;   // where the init goes
  Peer reply_port;  // where the server answers from
  Socket* link = nullptr;
  sockaddr_in client{};
  char buffer[StringBuffer::size];
};

TEST_F(LinkTest, ReplyPortBecomesTheCommandPortAndStaysSo) {
  reply_port.send_to(client, std::string("(init l 1 before_kick_off)\0", 27));
  ASSERT_TRUE(Network::wait_message(buffer, link));
  EXPECT_STREQ(buffer, "(init l 1 before_kick_off)");
  EXPECT_EQ(command_port_after(link, init_port, reply_port), reply_port.port);

  // Another port of the same host: dropped, and the command port does not move.
  Peer intruder;
  intruder.send_to(client, std::string("(hear 1 referee time_over)\0", 27));
  init_port.send_to(client, std::string("(hear 1 referee play_on)\0", 25));
  reply_port.send_to(client, std::string("(sense_body 1)\0", 15));
  ASSERT_EQ(Network::receive_message(buffer, link), 1);
  EXPECT_STREQ(buffer, "(sense_body 1)");
  EXPECT_EQ(command_port_after(link, init_port, reply_port), reply_port.port);
}

// A server on this machine, reached through another of its loopback addresses (a host
// name that maps to 127.0.1.1), answers from 127.0.0.1: that reply is the server's, and
// its address and port become the peer. Nothing else is taken after it, not even from
// the configured address and port.
TEST(Network, ALocalServerMayAnswerFromAnotherLoopbackAddress) {
  Peer init_port("127.0.1.1");
  Peer reply_port("127.0.0.1");
  Socket* link = Network::init_connection("127.0.1.1", init_port.port);
  ASSERT_NE(link, nullptr);
  const sockaddr_in client = client_address(link, init_port);
  char buffer[StringBuffer::size];
  reply_port.send_to(client, std::string("(init l 1 before_kick_off)\0", 27));
  ASSERT_TRUE(Network::wait_message(buffer, link));
  EXPECT_STREQ(buffer, "(init l 1 before_kick_off)");
  EXPECT_EQ(link->server_host.load(), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(command_port_after(link, reply_port, init_port), reply_port.port);

  Peer same_host_other_port("127.0.0.1");
  Peer other_address_same_port("127.0.0.2", reply_port.port);
  init_port.send_to(client, std::string("(hear 1 referee time_over)\0", 27));
  same_host_other_port.send_to(client, std::string("(hear 1 referee drop_ball)\0", 27));
  other_address_same_port.send_to(client, std::string("(hear 1 referee goal_r_1)\0", 26));
  reply_port.send_to(client, std::string("(sense_body 1)\0", 15));
  ASSERT_EQ(Network::receive_message(buffer, link), 1);
  EXPECT_STREQ(buffer, "(sense_body 1)");
  EXPECT_EQ(command_port_after(link, reply_port, init_port), reply_port.port);
  Network::close_connection(link);
  delete link;
}

// A server machine elsewhere with several addresses may answer from another of them than
// the one it was reached at (127.0.0.1 stands in for that other address here): the reply
// is taken and becomes the peer, commands follow it, and nothing from anywhere else is
// taken after it.
TEST(Network, ARemoteServerMayAnswerFromAnotherOfItsAddresses) {
  Socket* link = Network::init_connection("192.0.2.1", 6000);  // a documentation address
  ASSERT_NE(link, nullptr);
  sockaddr_in client{};
  socklen_t len = sizeof client;
  ASSERT_EQ(getsockname(link->fd, reinterpret_cast<sockaddr*>(&client), &len), 0);
  inet_aton("127.0.0.1", &client.sin_addr);
  Peer reply_port("127.0.0.1");
  reply_port.send_to(client, std::string("(init l 1 before_kick_off)\0", 27));
  char buffer[StringBuffer::size];
  ASSERT_TRUE(Network::wait_message(buffer, link));
  EXPECT_STREQ(buffer, "(init l 1 before_kick_off)");
  EXPECT_TRUE(link->peer_locked.load());
  EXPECT_EQ(link->server_host.load(), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(link->server_port.load(), htons(static_cast<std::uint16_t>(reply_port.port)));
  Network::send_message("(probe)", link);
  EXPECT_EQ(reply_port.receive(), std::string("(probe)", 8));

  Peer other_port("127.0.0.1");
  Peer other_address("127.0.0.2", reply_port.port);
  other_port.send_to(client, std::string("(hear 1 referee time_over)\0", 27));
  other_address.send_to(client, std::string("(hear 1 referee goal_r_1)\0", 26));
  reply_port.send_to(client, std::string("(sense_body 1)\0", 15));
  ASSERT_EQ(Network::receive_message(buffer, link), 1);
  EXPECT_STREQ(buffer, "(sense_body 1)");
  EXPECT_EQ(link->server_port.load(), htons(static_cast<std::uint16_t>(reply_port.port)));
  Network::close_connection(link);
  delete link;
}

// An empty datagram from the server is a receive of nothing: 0, which ends the receive
// thread. One from anywhere else is dropped like any foreign datagram.
TEST_F(LinkTest, EmptyDatagramFromTheServerReceivesNothing) {
  reply_port.send_to(client, "(init l 1 before_kick_off)");
  ASSERT_TRUE(Network::wait_message(buffer, link));
  init_port.send_to(client, "");
  reply_port.send_to(client, "");
  reply_port.send_to(client, "(sense_body 2)");
  ASSERT_EQ(Network::receive_message(buffer, link), 0);
  ASSERT_EQ(Network::receive_message(buffer, link), 1);
  EXPECT_STREQ(buffer, "(sense_body 2)");
}

TEST_F(LinkTest, EmptyReplyToTheInitIsNoReply) {
  reply_port.send_to(client, "");
  reply_port.send_to(client, "(init l 1 before_kick_off)");
  EXPECT_FALSE(Network::wait_message(buffer, link));
}

TEST_F(LinkTest, LongDatagramIsCutTo8191Bytes) {
  std::string big(9000, 'a');
  reply_port.send_to(client, big);
  ASSERT_TRUE(Network::wait_message(buffer, link));
  EXPECT_EQ(std::strlen(buffer), 8191u);
}

TEST_F(LinkTest, LateButTimelyReplyIsHeard) {
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    reply_port.send_to(client, "(init l 2 before_kick_off)");
  });
  EXPECT_TRUE(Network::wait_message(buffer, link));
  answer.join();
  EXPECT_STREQ(buffer, "(init l 2 before_kick_off)");
}

TEST_F(LinkTest, ShutdownWakesABlockedReceiver) {
  int result = 0;
  std::thread receiver([&] { result = Network::receive_message(buffer, link); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Network::shutdown_connection(link);
  receiver.join();
  EXPECT_EQ(result, -1);
}

TEST(Network, NullLinkIsHandled) {
  char buffer[16];
  EXPECT_FALSE(Network::wait_message(buffer, nullptr));
  EXPECT_EQ(Network::receive_message(buffer, nullptr), -1);
  Network::close_connection(nullptr);
  Network::shutdown_connection(nullptr);
}

}  // namespace
