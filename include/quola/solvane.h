/* The small 3D library obtained by name ("Solvane", "GetInterface"). */
#ifndef QUOLA_SOLVANE_H
#define QUOLA_SOLVANE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SolvaneModel {
    char* name;
    float* positions;     /* vertex_count * 3 */
    float* normals;       /* vertex_count * 3 */
    float* texcoords;     /* vertex_count * 2 */
    int32_t vertex_count;
    int32_t reserved[2];
    uint16_t* indices;    /* index_count triangle indices */
    int32_t index_count;
} SolvaneModel;

typedef struct SolvaneTexture {
    char* name;
    int32_t reserved[2];
    uint32_t texture;     /* OpenGL texture name; 0 when the image could not be loaded */
} SolvaneTexture;

typedef struct SolvaneNameA { char* name; int32_t word; } SolvaneNameA;
typedef struct SolvaneNameB { char* name; int32_t words[3]; } SolvaneNameB;

/* Thirteen operations, no version word. */
typedef struct SolvaneInterface {
    SolvaneTexture* (*LoadTexture)(const char* file);       /* never null */
    SolvaneNameA* (*AddNameA)(const char* name);
    SolvaneModel* (*LoadModel)(const char* file);           /* never null */
    SolvaneNameB* (*AddNameB)(const char* name);
    void (*Begin3D)(uint8_t on);
    void (*SetViewport)(int32_t x, int32_t y, int32_t width, int32_t height, float fov, float near_z, float far_z);
    void (*ClearColor)(float r, float g, float b, float a);
    void (*ClearDepth)(float depth);
    void (*SetCamera)(const float* eye, const float* target, const void* unused);
    void (*SetTexture)(const void* ignored, SolvaneTexture* texture);
    void (*NoOp10)(void);
    void (*DrawModel)(SolvaneModel* model, const float* position);
    void (*NoOp12)(void);
} SolvaneInterface;

#ifdef __cplusplus
}
#endif

#endif
