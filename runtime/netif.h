// The one UDP link to the simulation server, and the static text buffers through which
// received messages and outgoing commands pass.
#ifndef RUNTIME_NETIF_H
#define RUNTIME_NETIF_H

#include <netinet/in.h>

#include <atomic>
#include <cstdint>

// One link. Commands go to the server address, which starts as the configured host and
// port. The server answers the init (or reconnect) command from a port of its own, and
// not always from the address it was reached at: its kernel picks the reply's source
// address by the route back, so a host name that maps to 127.0.1.1 is answered from
// 127.0.0.1, and a server machine with several addresses (an alias, a second name, a
// secondary address on one interface) may answer from another of them. So the first
// datagram, from wherever it comes, fixes both the address and the port; from then on
// only datagrams from exactly that address and port are taken and anything else is
// dropped. The server sends every message of a match from the one port that answered
// the init, so following that reply is following the server, and a datagram from
// another program after it can neither move the command port nor be read as the
// server's. A stray datagram that came first would not be an init reply, and start-up
// would report it and stop.
struct Socket {
  int fd = -1;
  std::atomic<std::uint32_t> server_host{0};  // the server's IPv4 address, network order
  std::atomic<std::uint16_t> server_port{0};  // where commands go, network order
  std::atomic<bool> peer_locked{false};     // the reply to the init has fixed the peer
  std::atomic<bool> closing{false};         // the link is being shut down
};

class StringBuffer {
 public:
  static constexpr int size = 8192;
  static char recvbuf[size];  // the datagram just received
  static char cmdbuf[size];   // the command text being sent
  static char matbuf[size];   // line buffer of the offline replay client
  static char saybuf[size];
  static char msgbuf[size];
};

class Network {
 public:
  static Socket* sock;  // the link of this process, null until start-up opens it
  // Without a link (the offline replay) a command is dropped; when this is set it is
  // handed the text first, so that the replay can show what the decision sent.
  static void (*dropped_command)(const char* text);

  // Opens a link to host (a dotted IPv4 address or a host name, whose first address is
  // taken) and port. Returns a new Socket, or null when the host cannot be resolved or
  // the socket cannot be created or bound.
  static Socket* init_connection(const char* host, int port);

  // Sends text with its terminating NUL byte as one datagram to the server's command
  // port. Nothing for null text; for a null socket only dropped_command sees it; a
  // failed send is not reported.
  static void send_message(const char* text, Socket* socket);

  // Blocks until a datagram from the server arrives and copies at most size - 1 bytes of
  // it into buffer, NUL-terminated. Datagrams from anywhere else (see Socket) are
  // dropped and the wait goes on. Returns 1 for a datagram received, 0 for an empty one from the
  // server or when the socket would block, -1 on any other receive error or once the
  // link is shut down.
  static int receive_message(char* buffer, Socket* socket);

  // The start-up wait: up to ten tries of 100 ms each for a datagram from the server.
  // Returns true when one was received into buffer.
  static bool wait_message(char* buffer, Socket* socket);

  // Wakes a receiver blocked on the link and makes every later receive fail; the
  // descriptor stays open until close_connection.
  static void shutdown_connection(Socket* socket);

  // Closes the socket of a non-null link.
  static void close_connection(Socket* socket);
};

#endif
