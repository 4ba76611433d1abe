// Two real quola processes on one machine: a server module and a client module
// complete the handshake over 127.0.0.1 and exchange game packets; each run's log
// file shows the network lines in order.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "integration/process.h"

namespace {

// Every expected line appears, in this order, as a whole log line.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& expected) {
    std::stringstream ss(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    // The position carries over from one expected line to the next, so other log lines may lie
    // between them but a line listed twice must occur twice.
    size_t at = 0;
    for (const std::string& want : expected) {
        bool found = false;
        // The increment also runs after a match: a hit at index 3 leaves the position at 4, and
        // the next search starts past it.
        for (; at < lines.size() && !found; ++at) found = lines[at] == want;
        ASSERT_TRUE(found) << "expected log line '" << want << "' (in order) in:\n" << log;
    }
}

// For lines whose tail differs from run to run, such as a socket number. Searching backwards from
// position 0 can only match at the start of the line.
bool StartsWithLine(const std::string& log, const std::string& prefix) {
    std::stringstream ss(log);
    for (std::string line; std::getline(ss, line);)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// SDL's dummy drivers let both processes run without a display or a sound device.
std::vector<std::string> Env(const GameFolder& folder) {
    return {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
            "QUOLA_MESSAGE_BOX_LOG=" + folder.File("boxes.txt")};
}

TEST(NetTwoProcesses, HandshakeAndGamePacketsOverLoopback) {
    GameFolder server, client;
    server.CopyIn(NET_SERVER_MODULE, "prog.dll");
    client.CopyIn(NET_CLIENT_MODULE, "prog.dll");
    server.Write("quola.ini", "log_to_file 1\n");
    client.Write("quola.ini", "log_to_file 1\n");

    RunResult server_result;
    // RunIn blocks until its process ends, so the server needs a thread of its own while the
    // client runs. That thread writes server_result, which may be read only after the join.
    std::thread server_run([&] { server_result = RunIn(server, QUOLA_BIN, Env(server), 30000); });
    std::string port;
    // Waits about 10 s at most. Read gives an empty string while the file is absent, and the
    // server renames a finished port.tmp to port.txt, so a half-written number is not seen.
    for (int i = 0; i < 1000 && port.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::istringstream(server.Read("port.txt")) >> port;
    }
    if (port.empty()) {
        // FAIL returns from the test, and destroying a thread that is still joinable would
        // terminate the whole test program.
        server_run.join();
        FAIL() << "the server wrote no port; its log:\n" << server.ReadText("logs/quo_0001.log");
    }
    // Must come before the client starts, since its module reads the port just once, in
    // QP_GetInterface.
    client.Write("module.ini", "port " + port + "\n");
    RunResult client_result = RunIn(client, QUOLA_BIN, Env(client), 20000);
    server_run.join();

    std::string server_log = server.ReadText("logs/quo_0001.log");
    std::string client_log = client.ReadText("logs/quo_0001.log");
    EXPECT_FALSE(server_result.timed_out) << server_log;
    EXPECT_FALSE(client_result.timed_out) << client_log;
    EXPECT_EQ(server_result.exit_code, 0);
    EXPECT_EQ(client_result.exit_code, 0);

    // The intro 4242 comes from the client's NET_ConnectServer call. Then "welcome" (type 5)
    // brings "hello server" (6), which the server answers with "bye" (7) and a note to itself (8).
    ExpectInOrder(server_log, {"> net init", "NET_Init ok", "server: listening",
                               "server: connection request intro 4242",
                               "Sending port accept (mport: 1)",
                               "server: client connected (mport 1)",
                               "server: got 'hello server'",
                               "server: loopback 'note to self'", "> net shutdown",
                               "NET_Shutdown"});
    EXPECT_TRUE(StartsWithLine(server_log, "NET_OpenNetHost ok (socket ")) << server_log;
    ExpectInOrder(client_log, {"> net init", "NET_Init ok",
                               "NET_ConnectServer connecting to '127.0.0.1:" + port + "' managed:1",
                               "Sending the intro packet..",
                               "NET server assigned mport (1) to this client. (seq 1)",
                               "client: got 'welcome' (mport 1)", "client: got 'bye'",
                               "> net shutdown", "NET_Shutdown"});
    EXPECT_TRUE(StartsWithLine(client_log, "NET_OpenNetConnect ok (socket ")) << client_log;
    // A module that runs out of frames still quits in the normal way, so the exit code alone would
    // not show it.
    for (const std::string* log : {&server_log, &client_log}) {
        EXPECT_EQ(log->find("gave up"), std::string::npos) << *log;
        EXPECT_EQ(log->find("Bad connection attempt"), std::string::npos) << *log;
        EXPECT_EQ(log->find("Discarding"), std::string::npos) << *log;
    }
}

}  // namespace
