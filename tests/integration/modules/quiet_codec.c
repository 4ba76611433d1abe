/* A replacement image codec module without entry 9 (the message function): it decodes
   nothing, and the host must start with it all the same. */
#include <stddef.h>

#include "quola/picture_codec.h"

static void ReleaseImage(PictureCodecImage* image) { (void)image; }

static uint8_t DecodeFile(PictureCodecImage* image, const char* path) {
    (void)image;
    (void)path;
    return 0;
}

static uint8_t DecodeMemory(PictureCodecImage* image, const char* path, const void* data, int32_t length) {
    (void)image;
    (void)path;
    (void)data;
    (void)length;
    return 0;
}

static PictureCodecInterface table = {NULL, ReleaseImage, DecodeFile, DecodeMemory,
                                      NULL, NULL, NULL, NULL, NULL, NULL};

__attribute__((visibility("default"))) PictureCodecInterface* U_GetInterface(void) { return &table; }
