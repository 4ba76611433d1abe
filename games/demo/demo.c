/* The Quola demo game: sprites in every blend mode, an animated sequence, wrapped
   text with colour codes, sound effects and a music play list with cross-fades, and
   two instances playing over the network. Escape quits (or QUOLA_DEMO_SECONDS, which
   the headless run sets).

   Keys: 1 2 3 sound effects, M music on/off, X cross-fade to the other tune,
   H host a network game, J join one on this machine, arrows (or a game controller's
   left stick or d-pad) move your square, the controller's A beeps with a rumble,
   each mouse of several moves its own marker (where /dev/input can be read),
   G switch between software drawing and OpenGL (rotated and scaled sprites, a band,
   a render target and a turning 3D gem). QUOLA_DEMO_GL=1 starts on OpenGL.
   The console (`) takes the commands help, music, swap, host, join, gl, beep, feedback,
   save, load (your square's place in the per-user folder of UserFiles) and quit.
   With developer_mode 1 a rebuilt prog.dll takes over while the demo runs, and the
   square, the frame count and the music carry across (QP_SaveState / QP_RestoreState). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quola/quola.h"

#define VK_ESCAPE 0x1B
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define DEMO_PORT 47000 /* QUOLA_DEMO_PORT chooses another */
#define CROSS_FADE_5S 0x20u

static ProgInterface prog;

static struct {
    unsigned frames;
    float seconds;
    float run_for; /* 0: until Escape */
    Font* font;
    Bitmap* ball;
    Bitmap* tile;
    Bitmap* glow;
    Bitmap* spin;
    SoundEntry* effects[3];
    SoundEntry* tunes[2];
    MixrInterface* mixr;
    uint32_t music;   /* sound id of the playing tune, 0 when off */
    int tune;         /* which of the two plays */
    NetHost* server;  /* hosting: the server endpoint */
    NetHost* client;  /* joined: the client endpoint */
    NetHost* peer;    /* hosting: the connected player */
    const char* net_failed; /* what failed last ("hosting", "joining"), null when nothing did */
    int32_t x, y;     /* our square, sent to the other instance */
    int32_t other_x, other_y;
    SolvaneInterface* sv;    /* the 3D library, once OpenGL ran */
    SolvaneModel* gem;
    SolvaneTexture* gem_texture;
    Bitmap* target;          /* an off-screen render target under OpenGL */
    GamepadInterface* pads;  /* game controllers: the first one moves the square too */
    int carried;             /* this build took over from a running one (hot reload) */
} demo;

static CoreInterface* Core(void) { return prog.core; }
static int Pressed(int key) { return (Core()->ReadKey(key) & 1) != 0; }

/* ---- network: H hosts, J joins; each side sends its square every frame ---- */

static void SendPosition(void) {
    uint8_t data[4];
    NetPacket packet;
    NetHost* from = demo.server ? demo.server : demo.client;
    NetHost* to = demo.server ? demo.peer : demo.client;
    if (!from || !to || (demo.client && demo.client->mport == NET_MPORT_UNASSIGNED)) return;
    data[0] = (uint8_t)demo.x;
    data[1] = (uint8_t)(demo.x >> 8);
    data[2] = (uint8_t)demo.y;
    data[3] = (uint8_t)(demo.y >> 8);
    packet.peer = to;
    packet.type = 1;
    packet.size = 4;
    packet.data = data;
    Core()->SendPacket(from, &packet, 0);
}

static void ReceivePositions(void) {
    NetHost* endpoint = demo.server ? demo.server : demo.client;
    NetPacket* p;
    if (!endpoint) return;
    while ((p = Core()->ReceivePacket(endpoint)) != NULL) {
        if (!p->peer) continue;
        if (p->type == 0 && p->size == 0 && demo.server) {
            demo.peer = p->peer;
            Core()->Log("demo: a player joined\n");
        } else if (p->type == 1 && p->size >= 4) {
            demo.other_x = p->data[0] | (p->data[1] << 8);
            demo.other_y = p->data[2] | (p->data[3] << 8);
        }
    }
}

static uint32_t DemoPort(void) {
    const char* port = getenv("QUOLA_DEMO_PORT");
    return port && atoi(port) > 0 ? (uint32_t)atoi(port) : DEMO_PORT;
}

static void Host(void) {
    if (demo.server || demo.client) return;
    demo.server = Core()->NET_StartServer(DemoPort(), 0);
    demo.net_failed = demo.server ? NULL : "hosting";
    Core()->Log("demo: hosting on port %u: %s\n", DemoPort(), demo.server ? "ok" : "failed");
}

static void Join(void) {
    if (demo.server || demo.client) return;
    demo.client = Core()->NET_ConnectServer("127.0.0.1", DemoPort(), 1, 0);
    demo.net_failed = demo.client ? NULL : "joining";
    Core()->Log("demo: joining 127.0.0.1:%u: %s\n", DemoPort(), demo.client ? "ok" : "failed");
}

static void NetworkKeys(void) {
    if (Pressed('H')) Host();
    if (Pressed('J')) Join();
    /* The intro is one datagram: while the host has not answered (it may not have been
       listening yet), a two-byte packet of type 0 goes out as the intro again. */
    if (demo.client && demo.client->mport == NET_MPORT_UNASSIGNED && demo.frames % 30 == 0) {
        uint8_t intro[2] = {1, 0};
        NetPacket packet;
        packet.peer = demo.client;
        packet.type = 0;
        packet.size = 2;
        packet.data = intro;
        Core()->SendPacket(demo.client, &packet, 0);
    }
}

/* ---- sound ---- */

static void ToggleMusic(void) {
    if (demo.music) {
        Core()->FadeSound(demo.music, 0.0f, 1.0f);
        demo.music = 0;
        return;
    }
    demo.music = Core()->PlaySound(demo.tunes[demo.tune], 0.8f, 0.0f);
    if (demo.music == 0xFFFFFFFFu) demo.music = 0; /* no sound device */
    if (demo.music) Core()->SetSoundLoop(demo.music, 1);
}

/* A 5-second cross-fade from the playing tune to the other one. */
static void SwapMusic(void) {
    if (!demo.music || !demo.mixr || !demo.tunes[1 - demo.tune]->sample) return;
    demo.tune = 1 - demo.tune;
    demo.mixr->MIXR_DynSwitchSample(demo.music, demo.tunes[demo.tune]->sample, 0, CROSS_FADE_5S);
}

static void SoundKeys(void) {
    int i;
    for (i = 0; i < 3; ++i)
        if (Pressed('1' + i)) Core()->PlaySound(demo.effects[i], 1.0f, (float)(i - 1) * 0.8f);
    if (Pressed('M')) ToggleMusic();
    if (Pressed('X')) SwapMusic();
}

/* ---- OpenGL mode ---- */

static void SwitchBackend(void) {
    prog.params.use_3d = prog.params.use_3d ? 0 : 1;
    Core()->Log("demo: switching to %s\n", prog.params.use_3d ? "OpenGL" : "software drawing");
    Core()->ReInitVideo();
    Core()->Log("demo: now drawing with %s\n", prog.params.gl_active ? "OpenGL" : "software");
}

static void PrepareOpenGLScene(void) {
    if (!demo.sv) demo.sv = (SolvaneInterface*)Core()->GetInterface("Solvane", "GetInterface");
    if (demo.sv && !demo.gem) {
        demo.gem = demo.sv->LoadModel("models/gem.mdl");
        demo.gem_texture = demo.sv->LoadTexture("models/gem.png");
    }
    if (!demo.target && prog.params.render_targets_available)
        demo.target = Core()->CreateBitmap("demo_target", 112, 80, QUO_GL_RENDER_TARGET);
}

static void DrawOpenGLExtras(void) {
    float t = demo.seconds;
    float p0[2], p1[2];
    float c0[4] = {1.0f, 0.5f, 0.1f, 1.0f}, c1[4] = {0.2f, 0.4f, 1.0f, 0.2f};
    int i;
    PrepareOpenGLScene();

    /* Rotated and scaled sprites: only OpenGL draws these as such. */
    Core()->SetBlendPreset(0);
    Core()->SetAlpha(1.0f);
    for (i = 0; i < 3; ++i)
        Core()->DrawBitmapRotatedScaled(demo.ball, 80.0f + (float)i * 70.0f, 420.0f, t * (1.0f + (float)i),
                                        0.6f + 0.4f * (float)i);

    /* A band between two moving points, coloured from end to end. */
    p0[0] = 300.0f;
    p0[1] = 400.0f + 30.0f * sinf(t);
    p1[0] = 600.0f;
    p1[1] = 400.0f - 30.0f * sinf(t);
    Core()->SetBlendPreset(1);
    Core()->DrawBitmapBeamColors(demo.glow, p0, p1, 24.0f, c0, c1);
    Core()->SetBlendPreset(0);

    /* A render target: drawn into off screen, then drawn upright like a bitmap. */
    if (demo.target) {
        Core()->SetRenderTarget(demo.target, QUO_GL_RENDER_TARGET);
        Core()->SetColor(0.1f, 0.2f, 0.3f);
        Core()->FillRect(0, 0, 112, 80);
        if (demo.spin) Core()->DrawBitmap(demo.spin, 40, 12);
        if (demo.font) Core()->DrawText(demo.font, 6, 56, "render target");
        Core()->SetRenderTarget(NULL, QUO_GL_RENDER_TARGET);
        Core()->DrawBitmap(demo.target, 16, 236);
    }

    /* The 3D gem, turning between the 2D layers. */
    if (demo.sv && demo.gem) {
        float eye[3], at[3] = {0.0f, 0.0f, 0.0f}, pos[3] = {0.0f, 0.0f, 0.0f};
        eye[0] = 6.0f * cosf(t);
        eye[1] = 2.0f;
        eye[2] = 6.0f * sinf(t);
        Core()->SetColor(1.0f, 1.0f, 1.0f);
        demo.sv->Begin3D(1);
        demo.sv->ClearDepth(1.0f);
        demo.sv->SetViewport(330, 60, 160, 160, 0.8f, 0.5f, 100.0f);
        demo.sv->SetCamera(eye, at, NULL);
        demo.sv->SetTexture(NULL, demo.gem_texture);
        demo.sv->DrawModel(demo.gem, pos);
        demo.sv->Begin3D(0);
    }
}

/* ---- drawing ---- */

static void DrawBackground(void) {
    int32_t x, y;
    Core()->SetBlendMode(1, 0); /* plain copy */
    Core()->SetAlpha(1.0f);
    for (y = 0; y < prog.params.height; y += 64)
        for (x = 0; x < prog.params.width; x += 64) Core()->DrawBitmap(demo.tile, x, y);
}

static void DrawBlendRow(int32_t y) {
    static const struct { int mode, sub; float alpha; const char* label; } row[] = {
        {1, 0, 1.0f, "copy"}, {2, 4, 1.0f, "blend"}, {2, 4, 0.5f, "blend 50%"},
        {2, 1, 1.0f, "add alpha"}, {1, 1, 1.0f, "add"}, {0, 0, 1.0f, "black box"},
    };
    int i;
    for (i = 0; i < 6; ++i) {
        int32_t x = 24 + i * 100;
        Core()->SetAlpha(row[i].alpha);
        Core()->SetBlendMode(row[i].mode, row[i].sub);
        Core()->DrawBitmap(demo.ball, x + 20, y);
        Core()->SetBlendPreset(0);
        Core()->SetAlpha(1.0f);
        if (demo.font) Core()->DrawText(demo.font, x + 44, y + 62, "%s", row[i].label);
    }
}

static void DrawScene(void) {
    float t = demo.seconds;
    int32_t i;
    DrawBackground();

    /* Title, centred, with colour codes. */
    Core()->SetBlendPreset(0);
    Core()->SetAlpha(1.0f);
    Core()->SetTextLayout(QUO_TEXT_CENTER, 0);
    if (demo.font)
        Core()->DrawText(demo.font, prog.params.width / 2, 14, "Quola demo  -  frame %u  -  ` opens the console",
                         demo.frames);
    Core()->SetTextLayout(0, 0);

    DrawBlendRow(48);

    /* A glow that pulses with global alpha, added onto the floor. */
    Core()->SetBlendMode(2, 1);
    Core()->SetAlpha(0.5f + 0.5f * (float)((demo.frames % 60) / 59.0));
    Core()->DrawBitmap(demo.glow, 40, 150);
    Core()->SetAlpha(1.0f);

    /* The animated sequence: one frame per frame_delay. */
    if (demo.spin && demo.spin->num_frames > 0) {
        float delay = demo.spin->frame_delay > 0.0f ? demo.spin->frame_delay : 0.1f;
        Core()->SelectFrame(demo.spin, (int32_t)(t / delay));
        Core()->SetBlendPreset(0);
        for (i = 0; i < 4; ++i) Core()->DrawBitmap(demo.spin, 140 + i * 40, 166);
    }

    /* Lines: a fan in changing colours. */
    for (i = 0; i < 16; ++i) {
        Core()->SetColor((float)i / 16.0f, 0.6f, 1.0f - (float)i / 16.0f);
        Core()->DrawLine(0, 240, 214, 240 + (i - 8) * 12, 320);
    }

    /* A paragraph wrapped at 260 pixels, right-aligned on x. */
    Core()->SetTextLayout(QUO_TEXT_RIGHT, 260);
    if (demo.font)
        Core()->DrawText(demo.font, prog.params.width - 24, 150,
                         "Text wraps at spaces and at line feeds.\nA colour code runs from a bar to the "
                         "next one: |40FF40| sets the colour for later fills (the closing bar is drawn). "
                         "Keys: 1 2 3 sounds, M music, X cross-fade, H host, J join, G OpenGL, arrows move.");
    Core()->SetTextLayout(0, 0);

    /* Several mice: each raw mouse that has moved gets its own marker. */
    for (i = 0; i < 10; ++i) {
        const int32_t base = QUO_IN_RAW_MOUSE + 20 * i;
        const float mx = Core()->GetInputValue(base), my = Core()->GetInputValue(base + 1);
        if (Core()->ReadKey(base + 14) == 0) continue; /* this mouse never reported */
        Core()->SetColor(1.0f - 0.1f * (float)i, 0.3f + 0.07f * (float)i, 0.9f);
        Core()->FillRect((int32_t)mx - 4, (int32_t)my - 1, 9, 3);
        Core()->FillRect((int32_t)mx - 1, (int32_t)my - 4, 3, 9);
        if (demo.font) Core()->DrawText(demo.font, (int32_t)mx + 6, (int32_t)my - 6, "mouse %d", (int)i + 1);
    }

    /* Our square and, when connected, the other player's. */
    Core()->SetBlendPreset(0);
    Core()->SetAlpha(0.8f);
    Core()->SetColor(1.0f, 0.8f, 0.2f);
    Core()->FillRect(demo.x, demo.y, 24, 24);
    if (demo.server || demo.client) {
        Core()->SetColor(0.3f, 0.9f, 0.4f);
        Core()->FillRect(demo.other_x, demo.other_y, 24, 24);
    }
    Core()->SetAlpha(1.0f);
    if (prog.params.gl_active) DrawOpenGLExtras();
    Core()->SetColor(1.0f, 1.0f, 1.0f);
    if (demo.font) {
        char failed[64];
        const char* status = demo.server ? (demo.peer ? "hosting, a player is here" : "hosting, waiting")
                             : demo.client ? (demo.client->mport != NET_MPORT_UNASSIGNED ? "joined" : "joining")
                                           : "offline (H host, J join)";
        /* A browser has no UDP networking: the console's log says so, the screen points there. */
        if (!demo.server && !demo.client && demo.net_failed) {
            snprintf(failed, sizeof failed, "%s failed (the console's log says why)", demo.net_failed);
            status = failed;
        }
        Core()->DrawText(demo.font, 24, prog.params.height - 24, "network: %s   music: %s   drawing: %s (G)",
                         status, demo.music ? (demo.tune ? "drive" : "calm") : "off",
                         prog.params.gl_active ? "OpenGL" : "software");
    }
}

/* ---- module callbacks ---- */

static uint8_t Init(void) {
    const char* limit = getenv("QUOLA_DEMO_SECONDS");
    demo.run_for = limit ? (float)atof(limit) : 0.0f;
    Core()->Log("demo: hello from the demo game\n");
    Core()->SetResourceBase(0, "data");
    demo.font = Core()->LoadFont("fonts/demo.qft");
    demo.ball = Core()->LoadBitmap("gfx/ball.png");
    demo.tile = Core()->LoadBitmap("gfx/tile.png");
    demo.glow = Core()->LoadBitmap("gfx/glow.png");
    demo.spin = Core()->LoadBitmap("anim/spin*.png");
    demo.effects[0] = Core()->RegisterSound("snd/beep.wav");
    demo.effects[1] = Core()->RegisterSound("snd/low.wav");
    demo.effects[2] = Core()->RegisterSound("snd/chirp.wav");
    demo.tunes[0] = Core()->RegisterSound("music/calm.qpl");
    demo.tunes[1] = Core()->RegisterSound("music/drive.qpl");
    demo.mixr = (MixrInterface*)Core()->GetInterface("MIXR", "GetInterface");
    if (demo.carried) {
        Core()->Log("demo: a new build carries on: the square at %d, %d after %u frames\n", demo.x, demo.y,
                    demo.frames);
    } else {
        demo.x = 300;
        demo.y = 300;
    }
    demo.pads = (GamepadInterface*)Core()->GetInterface("Gamepad", "GetInterface");
    Core()->SelectCursor("FINGER_POINT"); /* the engine's own pointing-finger cursor */
    return 1;
}

static void Shutdown(void) {
    if (demo.server) Core()->NET_CloseNet(demo.server);
    if (demo.client) Core()->NET_CloseNet(demo.client);
    Core()->Log("demo: %u frames in %.2f s, the square at %d, %d\n", demo.frames, (double)demo.seconds, demo.x, demo.y);
}

/* The first connected controller: the left stick (4 pixels a frame at full tilt) or the d-pad. */
static void PadMoves(void) {
    int slot;
    if (!demo.pads) return;
    for (slot = 0; slot < QUO_GAMEPAD_SLOTS && !demo.pads->IsGamepadConnected(slot); ++slot) {}
    if (slot == QUO_GAMEPAD_SLOTS) return;
    demo.x += (int32_t)(4.0f * demo.pads->GetGamepadAxis(slot, QUO_PAD_LEFT_X));
    demo.y += (int32_t)(4.0f * demo.pads->GetGamepadAxis(slot, QUO_PAD_LEFT_Y));
    if (demo.pads->GetGamepadButton(slot, QUO_PAD_DPAD_LEFT)) demo.x -= 4;
    if (demo.pads->GetGamepadButton(slot, QUO_PAD_DPAD_RIGHT)) demo.x += 4;
    if (demo.pads->GetGamepadButton(slot, QUO_PAD_DPAD_UP)) demo.y -= 4;
    if (demo.pads->GetGamepadButton(slot, QUO_PAD_DPAD_DOWN)) demo.y += 4;
}

static void Frame(float seconds) {
    ++demo.frames;
    demo.seconds += seconds;
    if (Core()->ReadKey(VK_LEFT) & 2) demo.x -= 4;
    if (Core()->ReadKey(VK_RIGHT) & 2) demo.x += 4;
    if (Core()->ReadKey(VK_UP) & 2) demo.y -= 4;
    if (Core()->ReadKey(VK_DOWN) & 2) demo.y += 4;
    PadMoves();
    SoundKeys();
    NetworkKeys();
    if (Pressed('G')) {
        SwitchBackend();
        return; /* the frame that switched is not presented */
    }
    ReceivePositions();
    SendPosition();
    DrawScene();
    if (Pressed(VK_ESCAPE)) Core()->Quit();
    if (demo.run_for > 0.0f && demo.seconds >= demo.run_for) Core()->Quit();
}

/* ---- saving: the square's place in the game's per-user folder ---- */

static UserFilesInterface* UserFiles(void) {
    return (UserFilesInterface*)Core()->GetInterface("UserFiles", "GetInterface");
}

static void SaveSquare(void) {
    UserFilesInterface* files = UserFiles();
    uint8_t data[8];
    int i;
    for (i = 0; i < 4; ++i) {
        data[i] = (uint8_t)((uint32_t)demo.x >> (8 * i));
        data[4 + i] = (uint8_t)((uint32_t)demo.y >> (8 * i));
    }
    /* Replaced atomically: a crash while saving keeps the previous save whole. */
    if (files && files->WriteUserFile("square.sav", data, sizeof data))
        Core()->Log("demo: saved the square at %d, %d in %ssquare.sav\n", demo.x, demo.y, files->GetUserDirectory());
}

static void LoadSquare(void) {
    UserFilesInterface* files = UserFiles();
    uint8_t data[8];
    int i;
    if (!files || files->ReadUserFile("square.sav", data, sizeof data) != (int32_t)sizeof data) {
        Core()->Log("demo: no saved square (type save first)\n");
        return;
    }
    demo.x = demo.y = 0;
    for (i = 0; i < 4; ++i) {
        demo.x = (int32_t)((uint32_t)demo.x | (uint32_t)data[i] << (8 * i));
        demo.y = (int32_t)((uint32_t)demo.y | (uint32_t)data[4 + i] << (8 * i));
    }
    Core()->Log("demo: the square is back at %d, %d\n", demo.x, demo.y);
}

/* ---- hot reload: what a new build of the demo takes over (plain values only) ---- */

typedef struct {
    uint32_t size; /* sizeof the record: a build with another layout starts afresh */
    uint32_t frames;
    float seconds;
    int32_t x, y;
    uint32_t music;
    int32_t tune;
} HandOver;

QUOLA_EXPORT int32_t QP_SaveState(void* buffer, int32_t capacity) {
    HandOver h;
    if (capacity < (int32_t)sizeof h) return -1;
    memset(&h, 0, sizeof h);
    h.size = (uint32_t)sizeof h;
    h.frames = demo.frames;
    h.seconds = demo.seconds;
    h.x = demo.x;
    h.y = demo.y;
    h.music = demo.music; /* the mixer runs on, so the tune keeps playing under its id */
    h.tune = demo.tune;
    memcpy(buffer, &h, sizeof h);
    return (int32_t)sizeof h;
}

QUOLA_EXPORT void QP_RestoreState(const void* data, int32_t size) {
    HandOver h;
    if (size != (int32_t)sizeof h) return;
    memcpy(&h, data, sizeof h);
    if (h.size != sizeof h) return;
    demo.frames = h.frames;
    demo.seconds = h.seconds;
    demo.x = h.x;
    demo.y = h.y;
    demo.music = h.music;
    demo.tune = h.tune & 1;
    demo.carried = 1;
}

/* Console commands: the line typed in the developer console (` opens it). */
static void ConsoleCommand(const char* line) {
    while (*line == '`' || *line == ' ') ++line; /* the toggle character may lead the line */
    if (!strcmp(line, "help")) {
        Core()->Log("demo commands: help, music, swap, host, join, gl, beep, feedback, save, load, quit\n");
    } else if (!strcmp(line, "feedback")) {
        /* The feedback form: modal until closed; the report goes to quola.ini's feedback_server. */
        Core()->GetInterface("Feedback", "");
    } else if (!strcmp(line, "music")) {
        ToggleMusic();
    } else if (!strcmp(line, "swap")) {
        SwapMusic();
    } else if (!strcmp(line, "beep")) {
        Core()->PlaySound(demo.effects[0], 1.0f, 0.0f);
    } else if (!strcmp(line, "host")) {
        Host();
    } else if (!strcmp(line, "join")) {
        Join();
    } else if (!strcmp(line, "gl")) {
        SwitchBackend();
    } else if (!strcmp(line, "save")) {
        SaveSquare();
    } else if (!strcmp(line, "load")) {
        LoadSquare();
    } else if (!strcmp(line, "quit")) {
        Core()->Quit();
    } else {
        Core()->Log("demo: unknown command '%s' (try help)\n", line);
    }
}

/* 0 for every event but a connection request, where non-zero accepts the player. */
static int32_t Event(ProgEvent e) {
    if (e.type == QUO_EV_CONNECT_REQUEST) return 1; /* accept every player who asks to join */
    if (e.type == QUO_EV_GAMEPAD_CONNECTED) Core()->Log("demo: controller %d: %s\n", (int)e.param, demo.pads->GetGamepadName((int32_t)e.param));
    /* A press of A plays the first effect, with a short rumble where the pad has one. */
    if (e.type == QUO_EV_GAMEPAD_BUTTON_DOWN && e.code == QUO_PAD_A) {
        Core()->PlaySound(demo.effects[0], 1.0f, 0.0f);
        demo.pads->RumbleGamepad((int32_t)e.param, 0.6f, 0.3f, 120);
    }
    if (e.type == QUO_EV_KEY_DOWN && e.param == VK_ESCAPE) Core()->Quit();
    if (e.type == QUO_EV_CONSOLE_COMMAND && e.param) ConsoleCommand((const char*)e.param);
    return 0;
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    snprintf(prog.name, sizeof prog.name, "%s", "Quola Demo");
    prog.version = 0.2f;
    prog.params.width = 640;
    prog.params.height = 480;
    prog.params.bpp = 32;
    prog.params.windowed = 1;
    prog.params.audio_rate = 44100;
    prog.params.audio_channels = 32;
    prog.params.frame_period_ms = 16;
    prog.params.single_instance = 0; /* two instances may play together over the network */
    prog.params.use_network = 1;
    prog.params.depth_buffer = 1; /* for the 3D gem under OpenGL */
    prog.params.raw_mouse = 1;    /* every mouse its own marker, where the mice can be read */
    prog.params.use_3d = getenv("QUOLA_DEMO_GL") && atoi(getenv("QUOLA_DEMO_GL")) ? 1 : 0;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    prog.Event = Event;
    return &prog;
}
