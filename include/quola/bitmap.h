/* Bitmaps: 32-bit pixels 0xAARRGGBB (bytes in memory B, G, R, A), rows top to bottom. */
#ifndef QUOLA_BITMAP_H
#define QUOLA_BITMAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Back-end data; all zero in software mode. */
typedef struct BitmapHwData {
    uint32_t texture;           /* OpenGL texture name, 0 when none */
    float u0, v0, u1, v1;       /* texture coordinates of the image corners */
    int32_t tex_width, tex_height; /* allocated texture size in texels */
    void* pbuffer;              /* off-screen buffer of a render-target bitmap */
    void* hdc;                  /* its device context */
    void* hglrc;                /* its rendering context; non-null marks a render target */
} BitmapHwData;

typedef struct Bitmap {
    char* name;                 /* owned copy of the name; null marks a free table record */
    int32_t width;
    int32_t height;
    uint8_t has_alpha;          /* pixels carry meaningful alpha */
    uint8_t mask_alpha;         /* every alpha is 0 or 255 */
    uint8_t codec_owned;        /* pixels belong to the image codec module */
    uint8_t render_target;      /* OpenGL render target backed by an off-screen buffer */
    uint32_t* pixels;           /* width * height words, or null */
    BitmapHwData hw_data;
    struct Bitmap* frames;      /* frames of a sequence, or null */
    int32_t num_frames;
    struct Bitmap* texture_owner; /* when set, some GL draws bind this bitmap's texture */
    float frame_delay;          /* seconds per frame of a sequence */
    int32_t reserved1[2];
    int32_t pingpong;           /* 1: the sequence plays forwards then backwards */
    uint8_t borrowed;           /* shares another record's name, pixels and texture */
    int32_t reserved2[4];
} Bitmap;

/* Flag of CreateBitmap and SetRenderTarget: a bitmap backed by an off-screen GL buffer. */
#define QUO_GL_RENDER_TARGET 0x1u

#ifdef __cplusplus
}
#endif

#endif
