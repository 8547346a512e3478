// A stand-in for the server's command port: the player's link sends to it, and a test
// reads back every datagram exactly as it went out.
#ifndef TESTS_SUPPORT_UDP_SINK_H
#define TESTS_SUPPORT_UDP_SINK_H

#include <string>
#include <vector>

struct Socket;

namespace testsupport {

class UdpSink {
 public:
  // Binds a loopback port and points Network::sock at it (the previous link is kept and
  // given back at destruction).
  UdpSink();
  ~UdpSink();
  UdpSink(const UdpSink&) = delete;
  UdpSink& operator=(const UdpSink&) = delete;

  // The next datagram with its bytes as sent (the NUL included), or "" when none
  // arrives within the wait.
  std::string Take(int wait_ms = 200);
  // Every datagram already waiting (loopback delivers at the send itself).
  std::vector<std::string> TakeAll();

 private:
  int fd_ = -1;
  Socket* link_ = nullptr;
  Socket* previous_ = nullptr;
};

}  // namespace testsupport

#endif
