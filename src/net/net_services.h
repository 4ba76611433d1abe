// UDP endpoints and managed connections: services and the host's start/stop.
#pragma once
#include <cstdint>
#include "quola/net.h"

extern "C" {
NetHost* NET_StartServer(uint32_t port, uint32_t flags);
NetHost* NET_ConnectServer(const char* address, uint32_t port, uint32_t intro, uint32_t flags);
void NET_CloseNet(NetHost* host);
uint8_t SendPacket(NetHost* host, NetPacket* packet, uint32_t flags);
NetPacket* ReceivePacket(NetHost* host);
}
uint8_t NET_Init();
void NET_Shutdown();
