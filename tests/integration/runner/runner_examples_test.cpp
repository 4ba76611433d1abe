// The example modules under quola-run: the minimal one draws its sprite and plays its
// sound; two network ones, a server and a client in separate processes, chat.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "integration/process.h"
#include "runner/image.h"
#include "runner_process.h"
#include "support/test_socket.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Args(const GameFolder& folder, std::vector<std::string> more) {
    std::vector<std::string> all = {"--headless", "--video", "software"};
    all.insert(all.end(), more.begin(), more.end());
    all.push_back(folder.path());
    return all;
}

TEST(RunnerExamples, MinimalDrawsItsSpriteAndPlaysItsSound) {
    GameFolder game;
    game.CopyIn(MINIMAL_EXAMPLE, "prog.dll");
    game.Write("keys.txt", "3 tap Space\n");
    RunnerResult r = RunRunner(game.path(),
                               Args(game, {"--frames", "30", "--capture-frames", "1,30", "--out", game.File("shots"),
                                           "--input", game.File("keys.txt"), "--audio-out", game.File("sound.wav")}),
                               {"SDL_VIDEODRIVER=dummy"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(game.Read("beep.wav").empty());  // written by the module on its first run

    // Frame 1: the ball at (43, 62), the background around it.
    Image frame;
    std::string error;
    ASSERT_TRUE(LoadPng(game.File("shots/frame_000001.png"), frame, error)) << error;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    const uint32_t background = frame.pixels[0] & 0xFFFFFFu;
    EXPECT_EQ(frame.pixels[static_cast<size_t>(239 * 320 + 319)] & 0xFFFFFFu, background);
    const uint32_t centre = frame.pixels[static_cast<size_t>((62 + 16) * 320 + 43 + 16)] & 0xFFFFFFu;
    EXPECT_NE(centre, background);
    EXPECT_GT((centre >> 16) & 0xFF, (centre & 0xFF) + 100) << std::hex << centre;  // orange: red far above blue

    // Space in frame 3 beeped: the output holds more than silence.
    const std::string wav = game.Read("sound.wav");
    ASSERT_GT(wav.size(), 44u);
    int peak = 0;
    for (size_t at = 44; at + 2 <= wav.size(); at += 2) {
        const int v = std::abs(static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8)));
        if (v > peak) peak = v;
    }
    EXPECT_GT(peak, 3000);
}

// A UDP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeUdpPort() {
    const int s = TestUdpSocket();
    uint16_t port = 0;
    if (s >= 0 && TestBind(s, TestAddress(0x7F000001u, 0))) port = TestLocalPort(s);
    if (s >= 0) TestCloseSocket(s);
    return port;
}

TEST(RunnerExamples, NetworkServerAndClientChat) {
    const uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    GameFolder server, client;
    for (const GameFolder* g : {&server, &client}) {
        g->CopyIn(NETWORK_EXAMPLE, "prog.dll");
        g->Write("quola.ini", "log_to_file 1\n");
    }
    server.Write("mode.txt", "mode server\nport " + std::to_string(port) + "\nname host\n");
    client.Write("mode.txt", "# a client\nmode client\naddress 127.0.0.1\nport " + std::to_string(port) + "\nname ann\n");
    // The client types before it may be connected: the line waits until it is.
    client.Write("keys.txt", "2 text hello there\n2 char 13\n");
    server.Write("keys.txt", "90 text welcome\n90 char 13\n");

    const int server_pid = StartRunner(server.path(), Args(server, {"--frames", "130", "--input", server.File("keys.txt")}),
                                       server.File("out.txt"), {"SDL_VIDEODRIVER=dummy"});
    // The client's intro is one datagram (repeated every 30 frames): give the server a head start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int client_pid = StartRunner(client.path(), Args(client, {"--frames", "120", "--input", client.File("keys.txt")}),
                                       client.File("out.txt"), {"SDL_VIDEODRIVER=dummy"});
    RunnerResult c = WaitRunner(client_pid, client.File("out.txt"), 20000);
    RunnerResult s = WaitRunner(server_pid, server.File("out.txt"), 20000);
    ASSERT_EQ(s.exit_code, 0) << s.output;
    ASSERT_EQ(c.exit_code, 0) << c.output;
    const std::string server_log = server.ReadText("logs/quo_0001.log");
    const std::string client_log = client.ReadText("logs/quo_0001.log");
    EXPECT_TRUE(Contains(server_log, "chat: * ready: chat server on port " + std::to_string(port))) << server_log;
    EXPECT_TRUE(Contains(server_log, "chat: * a player joined")) << server_log;
    EXPECT_TRUE(Contains(server_log, "chat: <ann> hello there")) << server_log;
    EXPECT_TRUE(Contains(client_log, "chat: <ann> hello there")) << client_log;  // relayed back
    EXPECT_TRUE(Contains(client_log, "chat: <host> welcome")) << client_log;
}

}  // namespace

namespace {

std::vector<uint8_t> ManagedDatagram(uint16_t mport, uint16_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> d = {static_cast<uint8_t>(mport), static_cast<uint8_t>(mport >> 8),
                              static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)};
    const uint32_t size = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(size >> (8 * i)));
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

// A peer that completes the handshake (intro, port accept, acknowledgement) and then
// never speaks again holds no record for ever: the example's server closes it after 10 s
// of its own time (the frames' time: --fast runs them without waiting).
TEST(RunnerExamples, NetworkServerClosesAPeerSilentForTenSeconds) {
    const uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    GameFolder server;
    server.CopyIn(NETWORK_EXAMPLE, "prog.dll");
    server.Write("quola.ini", "log_to_file 1\n");
    server.Write("mode.txt", "mode server\nport " + std::to_string(port) + "\nname host\n");
    const int peer = TestUdpSocket();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(TestBind(peer, TestAddress(0x7F000001u, 0)));
    const int server_pid = StartRunner(server.path(), Args(server, {"--fast", "--frames", "3000"}), server.File("out.txt"),
                                       {"SDL_VIDEODRIVER=dummy"});
    // The intro ("CH") until the port accept comes, then the acknowledgement, then silence.
    const std::vector<uint8_t> intro = ManagedDatagram(0xDEAD, 0, {0x48, 0x43});
    uint16_t mport = 0;
    for (int tries = 0; tries < 2000 && !mport; ++tries) {
        TestSendTo(peer, intro.data(), static_cast<int>(intro.size()), TestAddress(0x7F000001u, port));
        uint8_t reply[64];
        if (TestWaitReadable(peer, 5) && TestReceiveFrom(peer, reply, sizeof reply) >= 10)
            mport = static_cast<uint16_t>(reply[8] | (reply[9] << 8));
    }
    ASSERT_NE(mport, 0) << "no port accept";
    const std::vector<uint8_t> ack = ManagedDatagram(mport, 0, {});
    TestSendTo(peer, ack.data(), static_cast<int>(ack.size()), TestAddress(0x7F000001u, port));
    RunnerResult s = WaitRunner(server_pid, server.File("out.txt"), 20000);
    TestCloseSocket(peer);
    ASSERT_EQ(s.exit_code, 0) << s.output;
    const std::string log = server.ReadText("logs/quo_0001.log");
    EXPECT_TRUE(Contains(log, "chat: * a player joined")) << log;
    EXPECT_TRUE(Contains(log, "chat: * a player left (nothing heard for 10 s)")) << log;
}

}  // namespace
