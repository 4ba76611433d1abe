/* The client side of the two-process network test: reads the server's port from
   "module.ini" ("port N"), connects with the intro 4242, answers the greeting and
   quits on the server's goodbye. */
#include <stdio.h>

#include "net_peer_common.h"

static NetHost* client;
static int port = 0;

static uint8_t Init(void) {
    client = prog.core->NET_ConnectServer("127.0.0.1", (uint32_t)port, 4242, 0);
    if (!client) {
        prog.core->Log("client: no endpoint\n");
        prog.core->Quit();
    }
    return 1;
}

static void Shutdown(void) {
    if (client) prog.core->NET_CloseNet(client);
}

static void Frame(float seconds) {
    NetPacket* p;
    char text[256];
    (void)seconds;
    if (OutOfTime("client") || !client) return;
    while ((p = prog.core->ReceivePacket(client)) != NULL) {
        if (!p->peer) continue;
        if (p->type == 5) {
            prog.core->Log("client: got '%s' (mport %d)\n", PacketText(p, text, sizeof text),
                           client->mport);
            SendText(client, client, 6, "hello server");
        } else if (p->type == 7) {
            prog.core->Log("client: got '%s'\n", PacketText(p, text, sizeof text));
            prog.core->Quit();
            return;
        }
    }
}

static int32_t Event(ProgEvent e) {
    (void)e;
    return 0;
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    FILE* f = fopen("module.ini", "r");
    if (f) {
        if (fscanf(f, "port %d", &port) != 1) port = 0;
        fclose(f);
    }
    SetUpRecord("Quola Net Test Client", Init, Shutdown, Frame, Event);
    return &prog;
}
