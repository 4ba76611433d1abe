/* The server side of the two-process network test: opens a managed server on a
   port of the system's choice, writes the port to "port.txt", accepts one client,
   greets it, answers its message and quits. */
#include <stdio.h>

#include "net_peer_common.h"

static NetHost* server;
static int done_frames = -1;

static uint8_t Init(void) {
    server = prog.core->NET_StartServer(0, 0);
    if (!server) {
        prog.core->Log("server: no endpoint\n");
        prog.core->Quit();
        return 1;
    }
    FILE* f = fopen("port.tmp", "w");
    if (f) {
        fprintf(f, "%d\n", server->port);
        fclose(f);
        rename("port.tmp", "port.txt");
    }
    prog.core->Log("server: listening\n");
    return 1;
}

static void Shutdown(void) {
    if (server) prog.core->NET_CloseNet(server);
}

static void Frame(float seconds) {
    NetPacket* p;
    char text[256];
    (void)seconds;
    if (done_frames >= 0 && ++done_frames > 5) {
        prog.core->Quit(); /* a few frames for the last datagram to leave */
        return;
    }
    if (OutOfTime("server") || !server) return;
    while ((p = prog.core->ReceivePacket(server)) != NULL) {
        if (!p->peer) continue;
        if (p->type == 0 && p->size == 0) {
            prog.core->Log("server: client connected (mport %d)\n", p->peer->mport);
            SendText(server, p->peer, 5, "welcome");
        } else if (p->type == 6) {
            prog.core->Log("server: got '%s'\n", PacketText(p, text, sizeof text));
            SendText(server, p->peer, 7, "bye");
            /* The packet to itself comes back through the loopback queue. */
            SendText(server, server, 8, "note to self");
        } else if (p->type == 8 && p->peer == server) {
            prog.core->Log("server: loopback '%s'\n", PacketText(p, text, sizeof text));
            done_frames = 0;
        }
    }
}

static int32_t Event(ProgEvent e) {
    if (e.type == QUO_EV_CONNECT_REQUEST) {
        prog.core->Log("server: connection request intro %d\n", e.x);
        return 1;
    }
    return 0;
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    SetUpRecord("Quola Net Test Server", Init, Shutdown, Frame, Event);
    return &prog;
}
