#pragma once
// The few TCP calls the fake model server makes, on 127.0.0.1; one file per system.

#include <cstddef>
#include <cstdint>
#include <string>

namespace clickory::testing::loopback {

using Socket = std::intptr_t;
constexpr Socket no_socket = -1;

// A listening socket on a free port of 127.0.0.1. Raises std::runtime_error.
Socket listen_on_free_port(int& port);
// The next connection, or no_socket when none arrives within `timeout_ms`.
Socket accept_within(Socket listener, int timeout_ms);
bool readable_within(Socket s, int timeout_ms);
// Bytes received; 0 once the peer closed, negative on error.
long receive(Socket s, char* buffer, std::size_t size);
// Sends everything it can; quiet when the peer is gone.
void send_all(Socket s, const std::string& text);
void close_socket(Socket s);

}  // namespace clickory::testing::loopback
