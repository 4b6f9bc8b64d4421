#include "loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace clickory::testing::loopback {

Socket listen_on_free_port(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    throw std::runtime_error("bind");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

bool readable_within(Socket s, int timeout_ms) {
  pollfd p{static_cast<int>(s), POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0;
}

Socket accept_within(Socket listener, int timeout_ms) {
  if (!readable_within(listener, timeout_ms)) return no_socket;
  int client = accept(static_cast<int>(listener), nullptr, nullptr);
  return client < 0 ? no_socket : client;
}

long receive(Socket s, char* buffer, std::size_t size) { return recv(static_cast<int>(s), buffer, size, 0); }

void send_all(Socket s, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(static_cast<int>(s), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += n;
  }
}

void close_socket(Socket s) { close(static_cast<int>(s)); }

}  // namespace clickory::testing::loopback
