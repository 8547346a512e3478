/*
 * Owns a receiving UDP socket and a link aimed at it, and swaps that link into the global
 * Network::sock for its lifetime. Nested sinks must therefore end in reverse order.
 */
#include "support/udp_sink.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "runtime/netif.h"

namespace testsupport {

UdpSink::UdpSink() {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  inet_aton("127.0.0.1", &addr.sin_addr);
  // The port is still 0, so the system picks a free one, which getsockname reads back for the
  // link.
  bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  previous_ = Network::sock;
  link_ = Network::init_connection("127.0.0.1", ntohs(addr.sin_port));
  Network::sock = link_;
}

UdpSink::~UdpSink() {
  // The global is given back before the link is deleted, so it does not point at a freed object.
  Network::sock = previous_;
  if (link_ != nullptr) {
    Network::close_connection(link_);
    delete link_;
  }
  close(fd_);
}

std::string UdpSink::Take(int wait_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return "";
  char buffer[9000];
  const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  return std::string(buffer, n < 0 ? 0 : static_cast<size_t>(n));
}

std::vector<std::string> UdpSink::TakeAll() {
  std::vector<std::string> all;
  // An empty string ends the loop, so a datagram of no bytes would end it too.
  for (std::string d = Take(0); !d.empty(); d = Take(0)) all.push_back(d);
  return all;
}

}  // namespace testsupport
