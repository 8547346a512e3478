/*
 * Exchanges text datagrams with the server over one UDP socket. init_connection stores the
 * configured address as the command target, and the first datagram that receive_one reads replaces
 * it; both receive functions go through receive_one, so either can fix the peer, and send_message
 * then follows the new target. The end of a link has two steps: shutdown_connection raises closing
 * and wakes a blocked reader, and close_connection gives up the descriptor, which must wait until
 * no other thread still uses it.
 */
#include "runtime/netif.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

char StringBuffer::recvbuf[StringBuffer::size];
char StringBuffer::cmdbuf[StringBuffer::size];
char StringBuffer::matbuf[StringBuffer::size];
char StringBuffer::saybuf[StringBuffer::size];
char StringBuffer::msgbuf[StringBuffer::size];

Socket* Network::sock = nullptr;
void (*Network::dropped_command)(const char*) = nullptr;

namespace {

// Dropped means a datagram was read but was not the server's, so more may be queued behind it;
// WouldBlock means nothing was there to read.
enum class Receipt { Taken, Empty, Dropped, WouldBlock, Failed };

// Whether a datagram from this source is the server's (see Socket): before the reply to
// the init has fixed the peer, whatever comes first; afterwards only the fixed address
// and port.
bool from_server(const Socket* socket, const sockaddr_in& from) {
  if (!socket->peer_locked.load()) return true;
  return from.sin_addr.s_addr == socket->server_host.load() && from.sin_port == socket->server_port.load();
}

// Reads one datagram, taking it only from the server; the first one fixes the peer.
Receipt receive_one(char* buffer, Socket* socket, int flags) {
  sockaddr_in from{};
  socklen_t from_len = sizeof from;
  ssize_t n;
  do {
    // One byte is held back for the NUL, so n is at most 8191 and buffer[n] stays inside the
    // buffer.
    n = recvfrom(socket->fd, buffer, StringBuffer::size - 1, flags,
                 reinterpret_cast<sockaddr*>(&from), &from_len);
  } while (n < 0 && errno == EINTR && !socket->closing.load());
  // Tested before n, because a receive on a shut-down socket can return 0, which would otherwise
  // pass for an empty datagram.
  if (socket->closing.load()) {
    buffer[0] = '\0';
    return Receipt::Failed;
  }
  if (n < 0) {
    buffer[0] = '\0';
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Receipt::WouldBlock;
    std::fflush(stderr);
    return Receipt::Failed;
  }
  buffer[n] = '\0';
  // The rejected text is already in the buffer here, so callers must go by the result and not by
  // the buffer's content.
  if (from_len < sizeof from || from.sin_family != AF_INET || !from_server(socket, from)) return Receipt::Dropped;
  if (!socket->peer_locked.load()) {
    socket->server_host.store(from.sin_addr.s_addr);
    socket->server_port.store(from.sin_port);
    // Set last, so that a thread which sees the flag also sees the address and port it vouches
    // for.
    socket->peer_locked.store(true);
  }
  if (n == 0) return Receipt::Empty;
  return Receipt::Taken;
}

// A dotted address is converted without a lookup; any other name is looked up for IPv4 only, which
// makes the cast to sockaddr_in valid.
bool resolve(const char* host, in_addr* out) {
  if (inet_aton(host, out) != 0) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  *out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

Socket* Network::init_connection(const char* host, int port) {
  if (host == nullptr || port < 0 || port > 65535) return nullptr;
  in_addr address{};
  if (!resolve(host, &address)) return nullptr;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return nullptr;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the kernel pick a free local port, so several player processes can run on one
  // machine.
  local.sin_port = htons(0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
    close(fd);
    return nullptr;
  }
  // The caller owns this object; close_connection closes the descriptor but does not delete it.
  Socket* link = new Socket;
  link->fd = fd;
  link->server_host.store(address.s_addr);
  link->server_port.store(htons(static_cast<std::uint16_t>(port)));
  return link;
}

void Network::send_message(const char* text, Socket* socket) {
  if (socket == nullptr && text != nullptr && dropped_command != nullptr) dropped_command(text);
  if (socket == nullptr || text == nullptr || socket->closing.load()) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = socket->server_host.load();
  to.sin_port = socket->server_port.load();
  sendto(socket->fd, text, std::strlen(text) + 1, 0, reinterpret_cast<sockaddr*>(&to),
         sizeof to);
}

int Network::receive_message(char* buffer, Socket* socket) {
  if (socket == nullptr) return -1;
  for (;;) {
    switch (receive_one(buffer, socket, 0)) {
      case Receipt::Taken: return 1;
      case Receipt::Empty: return 0;  // an empty datagram from the server
      case Receipt::WouldBlock: return 0;
      case Receipt::Failed: return -1;
      // This break leaves the switch only, so the loop goes on to the next datagram.
      case Receipt::Dropped: break;  // not from the server: wait on
    }
  }
}

bool Network::wait_message(char* buffer, Socket* socket) {
  if (socket == nullptr) return false;
  for (int tries = 0; tries < 10; ++tries) {
    // select overwrites the set, and on Linux the timeout as well, so both are built anew for each
    // try. Ten silent tries of 100 ms make a wait of about one second.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket->fd, &readable);
    timeval timeout{0, 100000};
    int ready = select(socket->fd + 1, &readable, nullptr, nullptr, &timeout);
    if (ready <= 0) continue;  // nothing within this try, or an interrupted wait
    // Read without blocking: a datagram that is not from the server uses up this try
    // and never blocks start-up.
    for (;;) {
      // A dropped datagram matches none of the tests below, so the inner loop reads on until the
      // queue is empty, and a server reply queued behind strays is found within the same try.
      Receipt receipt = receive_one(buffer, socket, MSG_DONTWAIT);
      if (receipt == Receipt::Taken) return true;
      if (receipt == Receipt::Failed || receipt == Receipt::Empty) return false;
      if (receipt == Receipt::WouldBlock) break;
    }
  }
  return false;
}

void Network::shutdown_connection(Socket* socket) {
  if (socket == nullptr) return;
  // Raised before the shutdown, so the reader it wakes finds the flag set and returns Failed
  // instead of waiting again.
  socket->closing.store(true);
  shutdown(socket->fd, SHUT_RDWR);
}

void Network::close_connection(Socket* socket) {
  if (socket == nullptr || socket->fd < 0) return;
  socket->closing.store(true);
  close(socket->fd);
  // The -1 turns a second close into a no-op; otherwise it could close a descriptor number the
  // system had since given to something else.
  socket->fd = -1;
}
