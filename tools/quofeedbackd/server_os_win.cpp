// quofeedbackd's system calls on Windows: a Winsock UDP socket waited on with select,
// the console's Ctrl+C, Ctrl+Break and close as the stop request, FILE_APPEND_DATA
// writes of disk files only, gmtime_s.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "server_os.h"

namespace {

// Wraps the Winsock, console and file calls around three pieces of process-wide state: the socket,
// the stop flag and the last append error. ServerOpen starts Winsock and binds the socket, the
// receive and reply functions use it, and ServerClose releases both. The console handler only
// raises the flag, which the caller polls between receives. Both the check of the output path and
// each append go through OpenForAppend, so they refuse the same kinds of target.
SOCKET server_socket = INVALID_SOCKET;
// Windows calls the console handler on a thread of its own, so the flag is written and read with
// interlocked calls.
volatile LONG stop_requested = 0;
std::string last_error;  // the reason of the last failed append

// The kind of event is ignored, so each one the console delivers counts as a stop request. For
// Ctrl+C and Ctrl+Break, TRUE keeps the default handler from ending the process, and the main loop
// can finish its current report.
BOOL WINAPI OnConsoleEvent(DWORD) {
    InterlockedExchange(&stop_requested, 1);
    return TRUE;
}

// With a length of -1 the count includes the terminating null: "ab" gives 3, the buffer holds 3
// and the final resize leaves 2. A failed conversion gives 0, the buffer then holds one character
// and the result is empty.
std::wstring Wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

// System messages usually end in a full stop and a line break, which are stripped so that the text
// fits inside a log line. A code without a message comes out as "error" and its number.
// IGNORE_INSERTS is needed because no arguments are passed for placeholders in the message.
std::string ErrorText(DWORD code) {
    char text[512] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s.empty() ? "error " + std::to_string(code) : s;
}

}  // namespace

ServerOpenResult ServerOpen(const std::string& address, long port, std::string& bound_text, std::string& error) {
    WSADATA data;
    // Winsock has to be started before any other socket call, inet_pton included.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        error = "Winsock did not start";
        return ServerOpenResult::kCannotListen;
    }
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<u_short>(port));
    if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1) return ServerOpenResult::kBadAddress;
    server_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (server_socket == INVALID_SOCKET ||
        bind(server_socket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
        // Winsock reports through WSAGetLastError, and its codes have texts in the system's
        // message table.
        error = ErrorText(static_cast<DWORD>(WSAGetLastError()));
        return ServerOpenResult::kCannotListen;
    }
    int len = sizeof bound;
    getsockname(server_socket, reinterpret_cast<sockaddr*>(&bound), &len);
    ServerPeer peer;
    std::memcpy(peer.address, &bound, sizeof bound);
    bound_text = ServerPeerText(peer);
    return ServerOpenResult::kOk;
}

void ServerClose() {
    if (server_socket != INVALID_SOCKET) closesocket(server_socket);
    server_socket = INVALID_SOCKET;
    // Balances the WSAStartup in ServerOpen and comes after closesocket, which still needs Winsock
    // running.
    WSACleanup();
}

long ServerReceive(uint8_t* buffer, size_t capacity, int timeout_ms, ServerPeer& from) {
    // select overwrites the set with its result, so it is built anew for each call.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(server_socket, &readable);
    // Splits the limit into seconds and microseconds: 200 ms gives 0 and 200000, 1500 ms gives 1
    // and 500000.
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &limit) <= 0) return -1;
    sockaddr_in a{};
    int len = sizeof a;
    const int n = recvfrom(server_socket, reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0,
                           reinterpret_cast<sockaddr*>(&a), &len);
    // Winsock does not tell a longer datagram's length: it is only known to be over the buffer.
    const bool truncated = n < 0 && WSAGetLastError() == WSAEMSGSIZE;
    if (n < 0 && !truncated) return -1;
    std::memcpy(from.address, &a, sizeof a);
    // One more than capacity marks the datagram as too long: with a buffer of 8193 bytes the
    // caller sees 8194, whatever the real length was.
    return truncated ? static_cast<long>(capacity) + 1 : n;
}

void ServerReply(const ServerPeer& to, const std::string& text) {
    sendto(server_socket, text.data(), static_cast<int>(text.size()), 0, reinterpret_cast<const sockaddr*>(to.address),
           sizeof(sockaddr_in));
}

std::string ServerPeerText(const ServerPeer& peer) {
    sockaddr_in a{};
    std::memcpy(&a, peer.address, sizeof a);
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

void ServerWatchStop() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// Exchanging 0 for 0 leaves the value as it is, so this is just an atomic read.
bool ServerStopRequested() { return InterlockedCompareExchange(&stop_requested, 0, 0) != 0; }

namespace {

bool Fail(const std::string& reason) {
    last_error = reason;
    return false;
}

// Opens path for appending when it is a file on a disk (never a pipe or device, which
// are refused at once); INVALID_HANDLE_VALUE with the reason in refused otherwise.
HANDLE OpenForAppend(const std::string& path, DWORD disposition, std::string& refused) {
    // With FILE_APPEND_DATA and no general write access, writes go to the end of the file. The
    // share flags let others read the file or write to it meanwhile.
    HANDLE file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        refused = ErrorText(GetLastError());
        return file;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        refused = "not a regular file (device)";
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// Cuts path back to length bytes (a torn line's start).
void CutBack(const std::string& path, LARGE_INTEGER length) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (SetFilePointerEx(file, length, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    CloseHandle(file);
}

}  // namespace

bool ServerCheckOutput(const std::string& path, std::string& error) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // Nothing at the path is accepted, since the append opens with OPEN_ALWAYS, which creates
        // a missing file.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        error = ErrorText(code);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = "not a regular file (directory)";
        return false;
    }
    // OPEN_EXISTING makes this a trial open that creates and writes nothing, yet shows whether the
    // file may be appended to.
    HANDLE file = OpenForAppend(path, OPEN_EXISTING, error);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool ServerAppendLine(const std::string& path, const std::string& line) {
    std::string refused;
    HANDLE file = OpenForAppend(path, OPEN_ALWAYS, refused);
    if (file == INVALID_HANDLE_VALUE) return Fail(refused);
    // The size before the write is where the line will begin, and so the length to go back to if
    // only a part is written.
    LARGE_INTEGER before{};
    if (!GetFileSizeEx(file, &before)) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        return Fail(ErrorText(code));
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    // A write can succeed and still be short; that is reported as a full disk. GetLastError is
    // read before CloseHandle, which could change it.
    const DWORD code = ok ? ERROR_HANDLE_DISK_FULL : GetLastError();
    CloseHandle(file);
    if (ok && written == line.size()) return true;
    // With 100 bytes before and 30 of 50 written, the file goes back to 100. If nothing was
    // written there is nothing to cut.
    if (written > 0) CutBack(path, before);
    return Fail(ErrorText(code));
}

std::string ServerLastError() { return last_error; }

std::string ServerNowUtc() {
    char buf[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // gmtime_s takes the result first and the time second, the reverse of POSIX gmtime_r.
    gmtime_s(&tm, &t);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}
