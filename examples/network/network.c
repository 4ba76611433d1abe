/* The Quola network example: a chat over the engine's managed UDP protocol.

   One module plays either side; "mode.txt" in the game folder chooses:
     mode server | client     port N (default 47100)
     address A (client: the server's IPv4 address, default 127.0.0.1)
     name N (shown with every line you send)
   The server accepts every client that asks (the connection request event), shows
   each line it receives and sends it on to every client, the sender included, so a
   client sees its own line come back once the server has it. Type a line and press
   Enter to send it; Escape quits. Every line shown is also logged as "chat: ...".

   The managed protocol in brief: NET_StartServer opens the server endpoint;
   NET_ConnectServer opens a client endpoint and sends the intro; the server's
   ReceivePacket turns an intro into a connection request for Event and answers with
   the client's port number; the client's first ReceivePacket stores it (its mport is
   then no longer NET_MPORT_UNASSIGNED); the server then receives a type-0, size-0
   packet from the new client: its first packet. Received packets with a null peer
   carry nothing for the game and are skipped. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quola/quola.h"

#define WIDTH 480
#define HEIGHT 320
#define VK_ESCAPE 0x1B
#define CHAT_TYPE 1         /* packet type of a chat line */
#define MAX_TEXT 200        /* bytes of one chat line */
#define HISTORY 14
#define MAX_CLIENTS 16
#define OUTBOX 16
#define INTRO 0x4348        /* "CH", the intro value a client sends */
#define INTRO_RETRY_FRAMES 30
#define KEEPALIVE_TYPE 2    /* packet type of a client's "still here" */
#define KEEPALIVE_SECONDS 3.0f
#define IDLE_SECONDS 10.0f  /* the server closes a client it has not heard from for this long */

static ProgInterface prog;

static struct {
    int server_mode;
    uint32_t port;
    char address[64];
    char name[16];
    NetHost* endpoint;              /* the server endpoint or the client endpoint */
    NetHost* clients[MAX_CLIENTS];  /* server: connected players */
    float quiet[MAX_CLIENTS];       /* server: seconds since each was last heard */
    int client_count;
    float since_keepalive;          /* client: seconds since the last packet sent */
    char history[HISTORY][MAX_TEXT + 24];
    int history_count;
    char input[MAX_TEXT - 20];
    char outbox[OUTBOX][MAX_TEXT + 1]; /* client: lines typed before the connection */
    int outbox_count;
    int frames_waiting;
    Font* font;
} chat;

static CoreInterface* Core(void) { return prog.core; }

/* ---- settings ---- */

static void CopyName(char* dest, size_t size, const char* src) {
    size_t n = 0;
    for (; *src && n + 1 < size; ++src)
        if (isalnum((unsigned char)*src) || *src == '-' || *src == '_') dest[n++] = *src;
    dest[n] = 0;
}

static void ReadSettings(void) {
    char line[256], key[32], value[64];
    FILE* f = fopen("mode.txt", "r");
    chat.server_mode = 1;
    chat.port = 47100;
    snprintf(chat.address, sizeof chat.address, "%s", "127.0.0.1");
    snprintf(chat.name, sizeof chat.name, "%s", "player");
    if (!f) {
        Core()->Log("network example: no mode.txt, running as a server\n");
        return;
    }
    while (fgets(line, sizeof line, f)) {
        char* hash = strchr(line, '#');
        if (hash) *hash = 0;
        if (sscanf(line, "%31s %63s", key, value) != 2) continue;
        if (!strcmp(key, "mode")) {
            chat.server_mode = strcmp(value, "client") != 0;
        } else if (!strcmp(key, "port")) {
            long p = strtol(value, NULL, 10);
            if (p >= 1 && p <= 65535) chat.port = (uint32_t)p;
            else Core()->Log("network example: port %s is not 1..65535, keeping %u\n", value, chat.port);
        } else if (!strcmp(key, "address")) {
            snprintf(chat.address, sizeof chat.address, "%s", value);
        } else if (!strcmp(key, "name")) {
            CopyName(chat.name, sizeof chat.name, value);
            if (!chat.name[0]) snprintf(chat.name, sizeof chat.name, "%s", "player");
        } else {
            Core()->Log("network example: unknown setting '%s' in mode.txt\n", key);
        }
    }
    fclose(f);
}

/* ---- chat lines ---- */

static void Show(const char* text) {
    if (chat.history_count == HISTORY) {
        memmove(chat.history[0], chat.history[1], sizeof chat.history[0] * (HISTORY - 1));
        --chat.history_count;
    }
    snprintf(chat.history[chat.history_count++], sizeof chat.history[0], "%s", text);
    Core()->Log("chat: %s\n", text);
}

static void SendLine(NetHost* to, const char* text) {
    NetPacket packet;
    packet.peer = to;
    packet.type = CHAT_TYPE;
    packet.size = (int32_t)strlen(text);
    packet.data = (uint8_t*)text;
    Core()->SendPacket(chat.endpoint, &packet, 0);
}

static void Broadcast(const char* text) {
    int i;
    Show(text);
    for (i = 0; i < chat.client_count; ++i) SendLine(chat.clients[i], text);
}

/* A received line as text: bounded, control characters replaced. */
static void PacketText(const NetPacket* p, char* out, size_t size) {
    size_t n = p->size > 0 ? (size_t)p->size : 0, i;
    if (n > size - 1) n = size - 1;
    for (i = 0; i < n; ++i) out[i] = (p->data[i] < 32 || p->data[i] == 127) ? '?' : (char)p->data[i];
    out[n] = 0;
}

static void AddClient(NetHost* peer) {
    int i;
    for (i = 0; i < chat.client_count; ++i)
        if (chat.clients[i] == peer) return;
    if (chat.client_count == MAX_CLIENTS) {
        Core()->Log("network example: no room for another player\n");
        return;
    }
    chat.quiet[chat.client_count] = 0.0f;
    chat.clients[chat.client_count++] = peer;
    Broadcast("* a player joined");
}

/* Forgets a player (the record is closed by the caller, or by the host). */
static void RemoveClient(int i) {
    chat.clients[i] = chat.clients[chat.client_count - 1];
    chat.quiet[i] = chat.quiet[chat.client_count - 1];
    --chat.client_count;
}

static void Heard(NetHost* peer) {
    int i;
    for (i = 0; i < chat.client_count; ++i)
        if (chat.clients[i] == peer) chat.quiet[i] = 0.0f;
}

/* The protocol has no disconnect: a client that went away (or a peer that only ever
   acknowledged its port accept) would hold its record for as long as the server runs.
   Clients send a keep-alive every few seconds; one silent for IDLE_SECONDS is closed. */
static void CloseIdleClients(float seconds) {
    int i;
    for (i = chat.client_count - 1; i >= 0; --i) {
        chat.quiet[i] += seconds;
        if (chat.quiet[i] < IDLE_SECONDS) continue;
        Core()->NET_CloseNet(chat.clients[i]);
        RemoveClient(i);
        Broadcast("* a player left (nothing heard for 10 s)");
    }
}

static int Connected(void) { return chat.endpoint && chat.endpoint->mport != NET_MPORT_UNASSIGNED; }

/* Sends what was typed: the server shows and relays it, a client sends it (or keeps
   it until the server has given it its port). */
static void Submit(void) {
    char line[MAX_TEXT + 1];
    if (!chat.input[0]) return;
    snprintf(line, sizeof line, "<%s> %s", chat.name, chat.input);
    chat.input[0] = 0;
    if (chat.server_mode) {
        Broadcast(line);
    } else if (Connected()) {
        SendLine(chat.endpoint, line);
    } else if (chat.outbox_count < OUTBOX) {
        snprintf(chat.outbox[chat.outbox_count++], sizeof chat.outbox[0], "%s", line);
    }
}

static void ServerReceive(void) {
    NetPacket* p;
    char text[MAX_TEXT + 1];
    while ((p = Core()->ReceivePacket(chat.endpoint)) != NULL) {
        if (!p->peer) continue;
        Heard(p->peer);
        if (p->type == 0 && p->size == 0 && p->peer != chat.endpoint) AddClient(p->peer);
        else if (p->type == CHAT_TYPE) {
            PacketText(p, text, sizeof text);
            Broadcast(text);
        }
    }
}

static void ClientReceive(void) {
    NetPacket* p;
    char text[MAX_TEXT + 1];
    int i;
    while ((p = Core()->ReceivePacket(chat.endpoint)) != NULL) {
        if (!p->peer || p->type != CHAT_TYPE) continue;
        PacketText(p, text, sizeof text);
        Show(text);
    }
    if (Connected()) {
        for (i = 0; i < chat.outbox_count; ++i) SendLine(chat.endpoint, chat.outbox[i]);
        chat.outbox_count = 0;
        if (chat.since_keepalive >= KEEPALIVE_SECONDS) {
            NetPacket alive;
            alive.peer = chat.endpoint;
            alive.type = KEEPALIVE_TYPE;
            alive.size = 0;
            alive.data = NULL;
            Core()->SendPacket(chat.endpoint, &alive, 0);
            chat.since_keepalive = 0.0f;
        }
    } else if (++chat.frames_waiting % INTRO_RETRY_FRAMES == 0) {
        /* The intro is one datagram; while unanswered (the server may not have been
           up yet), a two-byte packet of type 0 goes out as the intro again. */
        uint8_t intro[2] = {INTRO & 0xFF, INTRO >> 8};
        NetPacket packet;
        packet.peer = chat.endpoint;
        packet.type = 0;
        packet.size = 2;
        packet.data = intro;
        Core()->SendPacket(chat.endpoint, &packet, 0);
    }
}

/* ---- callbacks ---- */

static uint8_t Init(void) {
    char text[160];
    ReadSettings();
    chat.font = Core()->LoadFont("chat.qft");
    if (chat.server_mode) {
        chat.endpoint = Core()->NET_StartServer(chat.port, 0);
        snprintf(text, sizeof text, "* %s: chat server on port %u", chat.endpoint ? "ready" : "FAILED", chat.port);
    } else {
        chat.endpoint = Core()->NET_ConnectServer(chat.address, chat.port, INTRO, 0);
        snprintf(text, sizeof text, "* %s: connecting to %s:%u as %s", chat.endpoint ? "client" : "FAILED",
                 chat.address, chat.port, chat.name);
    }
    Show(text);
    return 1;
}

static void Shutdown(void) {
    int i;
    for (i = 0; i < chat.client_count; ++i) Core()->NET_CloseNet(chat.clients[i]);
    if (chat.endpoint) Core()->NET_CloseNet(chat.endpoint);
    Core()->Log("network example: bye\n");
}

static void Draw(void) {
    int i, line = chat.font->line_spacing > 0 ? chat.font->line_spacing : 16;
    Core()->SetBlendMode(1, 0);
    Core()->SetAlpha(1.0f);
    Core()->SetColor(0.08f, 0.10f, 0.14f);
    Core()->FillRect(0, 0, WIDTH, HEIGHT);
    Core()->SetColor(0.16f, 0.20f, 0.28f);
    Core()->FillRect(0, HEIGHT - line - 8, WIDTH, line + 8);
    if (chat.font->height <= 0) return; /* no font: the log and the console show the chat */
    Core()->SetBlendPreset(0);
    Core()->SetColor(1.0f, 1.0f, 1.0f);
    Core()->SetTextLayout(0, 0);
    if (chat.server_mode)
        Core()->DrawText(chat.font, 8, line, "server %s on port %u  (%d connected)", chat.name, chat.port,
                         chat.client_count);
    else
        Core()->DrawText(chat.font, 8, line, "client %s  (%s)", chat.name, Connected() ? "connected" : "connecting");
    for (i = 0; i < chat.history_count; ++i) Core()->DrawText(chat.font, 8, line * (i + 3), "%s", chat.history[i]);
    Core()->DrawText(chat.font, 8, HEIGHT - line - 4, "> %s_", chat.input);
}

static void Frame(float seconds) {
    if (chat.endpoint) {
        if (chat.server_mode) {
            ServerReceive();
            CloseIdleClients(seconds);
        } else {
            chat.since_keepalive += seconds;
            ClientReceive();
        }
    }
    Draw();
}

static int32_t Event(ProgEvent e) {
    size_t n;
    switch (e.type) {
    case QUO_EV_CONNECT_REQUEST:
        return e.x == INTRO; /* accept clients of this example only */
    case QUO_EV_CONNECTION_DROPPED: {
        /* The host makes room for new clients by dropping one that never spoke: forget
           it here, since its record may serve another client from now on. */
        int i;
        for (i = 0; i < chat.client_count; ++i)
            if (chat.clients[i] == (NetHost*)e.param) RemoveClient(i);
        return 0;
    }
    case QUO_EV_KEY_DOWN:
        if (e.param == VK_ESCAPE) Core()->Quit();
        return 0;
    case QUO_EV_CHAR:
        n = strlen(chat.input);
        if ((e.param & 0xFF) == 13) Submit();
        else if ((e.param & 0xFF) == 8) {
            if (n > 0) chat.input[n - 1] = 0;
        } else if ((e.param & 0xFF) >= 32 && (e.param & 0xFF) != 127 && n + 1 < sizeof chat.input) {
            chat.input[n] = (char)(e.param & 0xFF);
            chat.input[n + 1] = 0;
        }
        return 0;
    default:
        return 0;
    }
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    memset(&chat, 0, sizeof chat);
    snprintf(prog.name, sizeof prog.name, "%s", "Quola Network Example");
    prog.version = 1.0f;
    prog.params.width = WIDTH;
    prog.params.height = HEIGHT;
    prog.params.bpp = 32;
    prog.params.windowed = 1;
    prog.params.audio_rate = 44100;
    prog.params.audio_channels = 16;
    prog.params.frame_period_ms = 16;
    prog.params.use_network = 1;
    prog.params.single_instance = 0; /* a server and a client may run on one machine */
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    prog.Event = Event;
    return &prog;
}
