// The system calls under quofeedbackd: the UDP socket, the stop request, the appended
// line and the clock. One file per platform (server_os_posix.cpp, server_os_win.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A sender's address as the socket layer gives it (an IPv4 socket address).
struct ServerPeer {
    alignas(4) unsigned char address[16] = {};
};

enum class ServerOpenResult { kOk, kBadAddress, kCannotListen };
// Binds the server's socket to address:port; bound_text is the address bound
// ("127.0.0.1:53000"), error the system's reason when it cannot listen.
ServerOpenResult ServerOpen(const std::string& address, long port, std::string& bound_text, std::string& error);
void ServerClose();
// Waits up to timeout_ms for a datagram; its real length (more than capacity when it
// was longer than the buffer), or -1 when none came.
long ServerReceive(uint8_t* buffer, size_t capacity, int timeout_ms, ServerPeer& from);
void ServerReply(const ServerPeer& to, const std::string& text);
std::string ServerPeerText(const ServerPeer& peer);
// Turns the interrupt and termination requests into ServerStopRequested().
void ServerWatchStop();
bool ServerStopRequested();
// Refuses an output path that names anything but a regular file (a FIFO, device or
// directory), without opening it, so nothing blocks; nothing there yet is fine. False
// with the reason in error.
bool ServerCheckOutput(const std::string& path, std::string& error);
// The whole line in one append, so that lines of concurrent writers never interleave.
// Only a regular file is written (opened without blocking); a short write (a full disk)
// is cut back to the file's length before the line, so no torn line is left.
bool ServerAppendLine(const std::string& path, const std::string& line);
// The reason of the last failed append.
std::string ServerLastError();
// The time now as "YYYY-MM-DDTHH:MM:SSZ".
std::string ServerNowUtc();
