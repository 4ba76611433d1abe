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

/* Entries 1, 2, 3 and 9 are the ones every codec has; entry 4 may be null (a codec
   without limits of its own); the others are null. */
typedef struct PictureCodecInterface {
    void* entry0;
    /* Releases the image whose `pixels` is given; only that word is read. Pixels the
       codec does not hold (released already, or never its own) are left alone, with a
       message. */
    void (*ReleaseImage)(PictureCodecImage* image);
    /* Decodes the file at path; false leaves the record unread. */
    uint8_t (*DecodeFile)(PictureCodecImage* image, const char* path);
    /* Decodes a file image held in memory; path names it in messages (the data alone
       decides the format). */
    uint8_t (*DecodeMemory)(PictureCodecImage* image, const char* path, const void* data, int32_t length);
    /* Sets the limits of later decodes: the most pixels one image may hold (1 to 2^28;
       the codec's own default is 2^26) and the most bytes that all decoded images not yet
       released may hold together (default 1 GiB); a value of 0 or less keeps that limit.
       A decode that would pass either fails with a message, before its pixels are
       allocated. Released images give their bytes back. */
    void (*SetLimits)(int64_t max_pixels, int64_t max_bytes);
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
