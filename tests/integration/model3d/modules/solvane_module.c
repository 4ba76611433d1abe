/* A game module that draws one 3D scene through the "Solvane" library between 2D draws
   and reports what came out. It reads "scene.txt" (key value lines: model, texture,
   eye x y z, target x y z, frames N, reinit N, mesh_colour r g b, text_colour r g b) at
   QP_GetInterface; in its last frame it reads the
   drawn frame back (before the host presents it) into "frame.rgba" (a "W H" line, then
   top-down RGBA rows), counts the polygons a second draw of the model produces in
   OpenGL's feedback mode, writes "result.txt" and quits. */
#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "integration/modules/gl_lookup.h"
#include "quola/quola.h"
#include "support/test_module.h"

#define W 160
#define H 120

static ProgInterface prog;
static SolvaneInterface* sv;
static SolvaneModel* model;
static SolvaneTexture* texture;
static char model_name[256] = "no-such-model.mdl";
static char texture_name[256] = "";
static float eye[3] = {30, 24, 36};
static float target[3] = {5, 4, 5};
static int last_frame = 2;
static int reinit_at = 0; /* a frame that calls ReInitVideo first, 0 none */
static float mesh_colour[3] = {1, 1, 1};  /* left as OpenGL's current colour before the scene */
static float text_colour[3] = {-1, 0, 0}; /* a draw colour set after that, none when negative */
static int frames;

typedef void(APIENTRY* ReadPixelsFn)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*);
typedef void(APIENTRY* FeedbackBufferFn)(GLsizei, GLenum, GLfloat*);
typedef GLint(APIENTRY* RenderModeFn)(GLenum);

static void ReadScene(void) {
    FILE* f = fopen("scene.txt", "r");
    char key[64];
    if (!f) return;
    while (fscanf(f, "%63s", key) == 1) {
        if (!strcmp(key, "model")) { if (fscanf(f, "%255s", model_name) != 1) break; }
        else if (!strcmp(key, "texture")) { if (fscanf(f, "%255s", texture_name) != 1) break; }
        else if (!strcmp(key, "eye")) { if (fscanf(f, "%f %f %f", &eye[0], &eye[1], &eye[2]) != 3) break; }
        else if (!strcmp(key, "target")) { if (fscanf(f, "%f %f %f", &target[0], &target[1], &target[2]) != 3) break; }
        else if (!strcmp(key, "frames")) { if (fscanf(f, "%d", &last_frame) != 1) break; }
        else if (!strcmp(key, "reinit")) { if (fscanf(f, "%d", &reinit_at) != 1) break; }
        else if (!strcmp(key, "mesh_colour")) { if (fscanf(f, "%f %f %f", &mesh_colour[0], &mesh_colour[1], &mesh_colour[2]) != 3) break; }
        else if (!strcmp(key, "text_colour")) { if (fscanf(f, "%f %f %f", &text_colour[0], &text_colour[1], &text_colour[2]) != 3) break; }
    }
    fclose(f);
}

static uint8_t Init(void) {
    sv = (SolvaneInterface*)prog.core->GetInterface("Solvane", "GetInterface");
    if (!sv) return 0;
    model = sv->LoadModel(model_name);
    texture = texture_name[0] ? sv->LoadTexture(texture_name) : NULL;
    return 1;
}

static void Shutdown(void) {}

static void DrawScene(void) {
    static const float origin[3] = {0, 0, 0};
    sv->Begin3D(1);
    sv->ClearDepth(1.0f);
    sv->SetViewport(0, 0, W, H, 0.7853982f, 0.5f, 200.0f);
    sv->SetCamera(eye, target, NULL);
    sv->SetTexture(NULL, texture);
    sv->DrawModel(model, origin);
    sv->Begin3D(0);
}

/* Feedback mode: the polygons the draw would rasterise, nothing drawn. */
static int CountPolygons(void) {
    static GLfloat buffer[1 << 16];
    FeedbackBufferFn feedback = (FeedbackBufferFn)TestGlFunction("glFeedbackBuffer");
    RenderModeFn render_mode = (RenderModeFn)TestGlFunction("glRenderMode");
    if (!feedback || !render_mode) return -1;
    feedback(sizeof buffer / sizeof buffer[0], GL_3D, buffer);
    render_mode(GL_FEEDBACK);
    DrawScene();
    GLint n = render_mode(GL_RENDER);
    int polygons = 0;
    for (GLint i = 0; i < n;) {
        const int token = (int)buffer[i++];
        if (token == GL_POLYGON_TOKEN) {
            const int corners = (int)buffer[i++];
            i += 3 * corners;
            ++polygons;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            break;
        }
    }
    return polygons;
}

static void Report(void) {
    ReadPixelsFn read_pixels = (ReadPixelsFn)TestGlFunction("glReadPixels");
    static unsigned char rgba[W * H * 4];
    FILE* out = fopen("frame.rgba", "wb");
    if (out && read_pixels) {
        read_pixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        fprintf(out, "%d %d\n", W, H);
        for (int y = H - 1; y >= 0; --y) fwrite(rgba + (size_t)y * W * 4, 1, W * 4, out);
    }
    if (out) fclose(out);
    FILE* r = fopen("result.txt", "w");
    if (r) {
        fprintf(r, "gl_active %d\nvertex_count %d\nindex_count %d\ntexture %u\npolygons %d\n", prog.params.gl_active,
                model->vertex_count, model->index_count, texture ? texture->texture : 0u,
                CountPolygons());
        fclose(r);
    }
}

static void Frame(float seconds) {
    (void)seconds;
    ++frames;
    if (frames == reinit_at) prog.core->ReInitVideo();
    /* The mesh takes OpenGL's current colour, which the last 2D draw left: a fill of
       no size leaves the draw colour there (white shows the texture as it is). A draw
       colour set afterwards, for text say, does not tint the mesh. */
    prog.core->SetAlpha(1.0f);
    prog.core->SetColor(mesh_colour[0], mesh_colour[1], mesh_colour[2]);
    prog.core->FillRect(0, 0, 0, 0);
    if (text_colour[0] >= 0) prog.core->SetColor(text_colour[0], text_colour[1], text_colour[2]);
    sv->ClearColor(0.125f, 0.25f, 0.5f, 1.0f);
    DrawScene();
    /* 2D after 3D: a yellow square at the top left. */
    prog.core->SetAlpha(1.0f);
    prog.core->SetColor(1.0f, 1.0f, 0.0f);
    prog.core->FillRect(2, 2, 8, 8);
    if (frames == last_frame) {
        Report();
        prog.core->Quit();
    }
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    FillTestModuleRecord(&prog, "Solvane Test Module", Init, Shutdown, Frame, NULL);
    prog.params.width = W;
    prog.params.height = H;
    prog.params.audio_rate = 22050;
    prog.params.use_3d = 1;
    prog.params.depth_buffer = 1;
    ReadScene();
    return &prog;
}
