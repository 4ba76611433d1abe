/* The image codec module picture_codec.dll: its export U_GetInterface and its table. */
#ifndef QUOLA_PICTURE_CODEC_H
#define QUOLA_PICTURE_CODEC_H

#include <stdint.h>
#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Seven words filled by a decode. */
typedef struct PictureCodecImage {
    int32_t reserved0;
    int32_t bpp;          /* bits per pixel of the source file; only logged */
    int32_t width;
    int32_t height;
    int32_t flags;        /* bit 0: the image has an alpha channel */
    int32_t reserved5;
    uint8_t* pixels;      /* R, G, B, A bytes, rows top to bottom; owned by the codec */
} PictureCodecImage;

#define PICTURE_CODEC_HAS_ALPHA 0x1

typedef void (*PictureCodecMessageFn)(const char* text);

/* Entries 1, 2, 3 and 9 are the ones the host calls; the others are null. */
typedef struct PictureCodecInterface {
    void* entry0;
    /* Releases the image whose `pixels` is given; only that word is read. */
    void (*ReleaseImage)(PictureCodecImage* image);
    /* Decodes the file at path; false leaves the record unread. */
    uint8_t (*DecodeFile)(PictureCodecImage* image, const char* path);
    /* Decodes a file image held in memory; path names it in messages (the data alone
       decides the format). */
    uint8_t (*DecodeMemory)(PictureCodecImage* image, const char* path, const void* data, int32_t length);
    void* entry4;
    void* entry5;
    void* entry6;
    void* entry7;
    void* entry8;
    /* Sets the function that receives the codec's messages. */
    void (*SetMessageFunction)(PictureCodecMessageFn fn);
} PictureCodecInterface;

typedef PictureCodecInterface* (*U_GetInterfaceFn)(void);
#define PICTURE_CODEC_ENTRY "U_GetInterface"

#ifdef __cplusplus
}
#endif

#endif
