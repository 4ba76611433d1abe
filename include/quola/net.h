/* UDP endpoints and managed connections: the records a game sees. */
#ifndef QUOLA_NET_H
#define QUOLA_NET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An IPv4 socket address, laid out as the system's: family, port and address in
   network byte order, eight zero bytes. */
typedef struct NetAddress {
    uint16_t family;
    uint16_t port;
    uint8_t addr[4];
    uint8_t zero[8];
} NetAddress;

#define NET_MPORT_SERVER 0xDEAFu   /* mport of a server endpoint */
#define NET_MPORT_UNASSIGNED 0xDEADu /* mport of a client before the server assigns one */

enum { NET_ROLE_NONE = 0, NET_ROLE_SERVER = 1, NET_ROLE_CLIENT = 2 };
#define NET_RAW 0x1u /* flags bit 0: raw datagrams without the managed header */

typedef struct NetHost {
    uint8_t in_use;
    uint8_t ip[4];        /* IPv4, network byte order */
    uint16_t mport;       /* managed port number */
    uint16_t port;        /* UDP port, host byte order */
    int32_t socket;       /* the endpoint's socket; 0 on an accepted connection */
    uint8_t managed;      /* datagrams carry the managed header */
    int32_t role;         /* NET_ROLE_* */
    NetAddress address;   /* where datagrams for this record go */
    uint8_t accepted;     /* set on a connection a server accepted */
    void* spare_buffer_1; /* 65536 bytes each while the record is taken */
    void* spare_buffer_2;
    int32_t spare_word_1;
    int32_t spare_word_2;
} NetHost;

typedef struct NetPacket {
    NetHost* peer;   /* send: destination record; receive: source record or null */
    uint16_t type;   /* game-defined type; 0 is the handshake's; 0 for raw datagrams */
    int32_t size;    /* bytes of game data */
    uint8_t* data;
} NetPacket;

#ifdef __cplusplus
}
#endif

#endif
