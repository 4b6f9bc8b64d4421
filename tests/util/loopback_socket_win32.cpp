#include "loopback_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace clickory::testing::loopback {
namespace {

// Winsock is started once for the test program and left running until it exits.
void start_winsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup");
}

SOCKET native(Socket s) { return static_cast<SOCKET>(s); }

}  // namespace

Socket listen_on_free_port(int& port) {
  start_winsock();
  SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    closesocket(fd);
    throw std::runtime_error("bind");
  }
  int len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return static_cast<Socket>(fd);
}

bool readable_within(Socket s, int timeout_ms) {
  WSAPOLLFD p{native(s), POLLRDNORM, 0};
  return WSAPoll(&p, 1, timeout_ms) > 0;
}

Socket accept_within(Socket listener, int timeout_ms) {
  if (!readable_within(listener, timeout_ms)) return no_socket;
  SOCKET client = accept(native(listener), nullptr, nullptr);
  return client == INVALID_SOCKET ? no_socket : static_cast<Socket>(client);
}

long receive(Socket s, char* buffer, std::size_t size) {
  return recv(native(s), buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
}

void send_all(Socket s, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    int n = send(native(s), text.data() + sent, static_cast<int>(std::min<std::size_t>(text.size() - sent, INT_MAX)), 0);
    if (n <= 0) return;
    sent += n;
  }
}

void close_socket(Socket s) { closesocket(native(s)); }

}  // namespace clickory::testing::loopback
