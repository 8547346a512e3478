#include "skills/command.h"

#include <cstdio>

#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/netif.h"

void Actions::send_init_message() {
  char* out = StringBuffer::cmdbuf;
  const int size = StringBuffer::size;
  if (ClientParam::IP_reconnect > 0) {
    std::snprintf(out, size, "(reconnect %s %d)", Perceptron::MyTeamName, ClientParam::IP_reconnect);
  } else if (ClientParam::goalie) {
    std::snprintf(out, size, "(init %s (version %.2f) (goalie))", Perceptron::MyTeamName,
                  static_cast<double>(ProtocolVersion));
  } else {
    std::snprintf(out, size, "(init %s (version %.2f))", Perceptron::MyTeamName,
                  static_cast<double>(ProtocolVersion));
  }
  Network::send_message(out, Network::sock);
}

void Actions::init_clang() {
  std::snprintf(StringBuffer::cmdbuf, StringBuffer::size, "(clang (ver %d %d))",
                ClientParam::clang_min_version, ClientParam::clang_max_version);
  Network::send_message(StringBuffer::cmdbuf, Network::sock);
}
