/* The game module's record: what prog.dll hands the host through QP_GetInterface. */
#ifndef QUOLA_PROG_H
#define QUOLA_PROG_H

#include <stdint.h>
#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct CoreInterface;

/* Eleven 32-bit words: the video mode, audio format, flags and host-written states. */
typedef struct ProgParams {
    int32_t width;            /* video width in pixels; right limit of raw mouse positions */
    int32_t height;           /* video height in pixels; lower limit of raw mouse positions */
    int32_t bpp;              /* bits per pixel of the video mode */
    uint8_t windowed;         /* 1 window, 0 full screen; Alt+Enter toggles it */
    uint8_t pad_windowed[3];
    int32_t audio_rate;       /* output sample rate in Hz */
    int32_t audio_channels;   /* number of mixer channels */
    uint8_t pause_when_inactive; /* no frames while inactive or minimised */
    uint8_t use_3d;           /* ask for OpenGL; the host clears it when refused */
    uint8_t use_network;      /* start the network with the engine */
    uint8_t single_instance;  /* refuse to start while another instance runs */
    uint8_t raw_mouse;        /* deliver raw input of several mice */
    uint8_t pad_raw_mouse[3];
    int32_t frame_period_ms;  /* clamped to 1..500 once at start-up, read every frame */
    uint8_t depth_buffer;     /* ask for a 16-bit depth buffer under OpenGL */
    uint8_t console_visible;  /* host-written: the console is shown */
    uint8_t gl_active;        /* host-written: the OpenGL back-end is in use */
    uint8_t render_targets_available; /* host-written: off-screen GL targets can be made */
    uint8_t developer_mode;   /* host-written before Init: 0 or 1 from quola.ini */
    uint8_t pad_developer_mode[3];
} ProgParams;

/* The record handed to Event by value. `param` carries a pointer for types 8 and 9,
   so it has the platform's pointer width; for all other types only its low bits count. */
typedef struct ProgEvent {
    int32_t type;   /* QUO_EV_* */
    intptr_t param; /* character, key code, pointer index (255 = system pointer), text or NetHost pointer */
    int32_t x;      /* pointer position, or the intro value of a connection request */
    int32_t y;
    int32_t code;   /* button code or wheel delta */
} ProgEvent;

enum {
    QUO_EV_CHAR = 1,            /* character typed (console hidden): param low byte */
    QUO_EV_POINTER_MOVE = 2,    /* param low byte 255 system pointer or raw mouse index; x, y */
    QUO_EV_BUTTON_DOWN = 3,     /* x, y, code = button code */
    QUO_EV_WHEEL = 5,           /* x, y, code = signed wheel delta (120 per notch) */
    QUO_EV_BUTTON_UP = 6,
    QUO_EV_BUTTON_DOWN_AGAIN = 7,
    QUO_EV_CONSOLE_COMMAND = 8, /* param = (const char*) command, valid during the call */
    QUO_EV_CONNECT_REQUEST = 9, /* param = (NetHost*) new connection, x = intro; result != 0 accepts */
    QUO_EV_KEY_UP = 12,         /* param = virtual-key code */
    QUO_EV_KEY_DOWN = 13,       /* param = virtual-key code, also for auto-repeat */
    QUO_EV_ACTIVATE = 14,       /* param low byte 1 active, 0 inactive */
    QUO_EV_VIDEO_REINIT = 15,   /* param low byte 0 before, 1 after success */
    QUO_EV_CONNECTION_DROPPED = 40 /* param = (NetHost*) accepted connection the server drops, valid during the
                                      call; afterwards the record is cleared and may serve a new client */
};

typedef struct ProgInterface {
    char name[256];              /* zero-terminated game name; unterminated -> "Untitled QUOLA Prog" */
    float version;               /* logged with two decimals */
    struct CoreInterface* core;  /* written by the host before Init */
    ProgParams params;
    uint8_t (*Init)(void);       /* once after the engine started; false skips the frame loop */
    void (*Shutdown)(void);      /* once after the loop ends on Quit */
    void (*Frame)(float seconds);/* every frame with the elapsed seconds */
    int32_t (*Event)(ProgEvent event); /* every event; may be null */
} ProgInterface;

/* The one export of a game module. */
typedef ProgInterface* (*QP_GetInterfaceFn)(void);
#define QUOLA_PROG_ENTRY "QP_GetInterface"

#ifdef __cplusplus
}
#endif

#endif
