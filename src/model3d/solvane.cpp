// The 3D library's table and its initialisation on the first lookup, the texture cache
// (decoded by the image codec, uploaded once) and the two name tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/codec_binding.h"
#include "base/host.h"
#include "base/log.h"
#include "gl/gl_backend.h"
#include "model3d/solvane_draw.h"
#include "model3d/solvane_ops.h"
#include "model3d/solvane_services.h"
#include "model3d/solvane_state.h"

namespace {

void RebuildSolvaneTextures();

constexpr float kDefaultFov = 0.39269909f;  // 22.5 degrees
constexpr float kDefaultNear = 0.1f;
constexpr float kDefaultFar = 100.0f;

// Exact equality, a null name matching only a null name.
bool SameName(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

void FillTable(SolvaneInterface& t) {
    t.LoadTexture = solvane_ops::LoadTexture;
    t.AddNameA = solvane_ops::AddNameA;
    t.LoadModel = solvane_ops::LoadModel;
    t.AddNameB = solvane_ops::AddNameB;
    t.Begin3D = solvane_ops::Begin3D;
    t.SetViewport = solvane_ops::SetViewport;
    t.ClearColor = solvane_ops::ClearColor;
    t.ClearDepth = solvane_ops::ClearDepth;
    t.SetCamera = solvane_ops::SetCamera;
    t.SetTexture = solvane_ops::SetTexture;
    t.NoOp10 = solvane_ops::NoOperation;
    t.DrawModel = solvane_ops::DrawModel;
    t.NoOp12 = solvane_ops::NoOperation;
}

void Initialise() {
    FillTable(solvane.table);
    solvane.texture_count = 0;
    solvane.model_count = 0;
    solvane.name_a_count = 0;
    solvane.name_b_count = 0;
    solvane.initialised = true;
    opengl_backend.rebuild_3d_textures = RebuildSolvaneTextures;
    if (SolvaneGlReady()) gl::ShadeModel(GL_SMOOTH);
    solvane_ops::SetViewport(0, 0, host.params.width, host.params.height, kDefaultFov, kDefaultNear, kDefaultFar);
    const float eye[3] = {0.0f, 50.0f, 0.0f};
    const float target[3] = {0.0f, 0.0f, 25.0f};
    solvane_ops::SetCamera(eye, target, nullptr);
}

SolvaneTexture* SharedTexture() {
    solvane.full_texture = SolvaneTexture{};
    solvane.full_texture.name = SolvaneSharedName();
    return &solvane.full_texture;
}

void Upload(SolvaneTexture& record, const PictureCodecImage& image) {
    GLuint name = 0;
    gl::GenTextures(1, &name);
    record.texture = name;
    gl::BindTexture(GL_TEXTURE_2D, name);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Uploaded at its own size, power of two or not.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   image.pixels);
}

// Decodes the record's file and uploads it into a new texture name.
void DecodeAndUpload(SolvaneTexture& record) {
    PictureCodecImage image{};
    std::string refusal;
    if (!DecodeImageFile(image, record.name, &refusal)) {
        // Written to standard output, not to the engine log.
        std::printf("SV WARNING: unable to load texture '%s'\n", record.name);
        std::fflush(stdout);
        if (!refusal.empty()) Log("SV> texture '%s' refused: %s\n", record.name, refusal.c_str());
        return;
    }
    Log("SV..caching texture '%s' (%dx%d)\n", record.name, image.width, image.height);
    if (image.pixels && image.width > 0 && image.height > 0) Upload(record, image);
    ReleaseCodecPixels(image.pixels);
}

// After OpenGL (re)starts: the texture names of an earlier context are gone, and
// textures loaded under software drawing were never uploaded; every cached texture is
// decoded and uploaded again.
void RebuildSolvaneTextures() {
    if (!SolvaneGlReady()) return;
    for (int i = 0; i < solvane.texture_count; ++i) {
        SolvaneTexture& record = solvane.textures[i];
        record.texture = 0;  // dropped, not deleted: it belonged to the old context
        if (record.name) DecodeAndUpload(record);
    }
}

// Table A or B: the record of that name, a new one, or the shared record when full.
template <typename Record>
Record* AddName(Record (&table)[kSolvaneCacheSize], int32_t& count, Record& shared, const char* name,
                const char* which) {
    for (int i = 0; i < count; ++i)
        if (SameName(table[i].name, name)) return &table[i];
    if (count >= kSolvaneCacheSize) {
        Log("SV..name table %s full (%d names): '%s' gets a shared record\n", which, kSolvaneCacheSize,
            name ? name : "");
        shared = Record{};
        shared.name = SolvaneSharedName();
        return &shared;
    }
    Record& record = table[count++];
    record = Record{};
    record.name = name ? SolvaneCopyName(name) : nullptr;
    return &record;
}

}  // namespace

SolvaneInterface* GetSolvaneInterface() {
    if (!solvane.initialised) Initialise();
    FillTable(solvane.table);
    // Deliberate: docs/deliberate-behaviours.md#3d-only-opengl
    if (!SolvaneGlReady()) Log("SV: the OpenGL back-end is not active: 3D drawing does nothing\n");
    return &solvane.table;
}

namespace solvane_ops {

SolvaneTexture* LoadTexture(const char* file) {
    if (!file) return SharedTexture();
    for (int i = 0; i < solvane.texture_count; ++i)
        if (SameName(solvane.textures[i].name, file)) return &solvane.textures[i];
    if (solvane.texture_count >= kSolvaneCacheSize) {
        Log("SV..texture cache full (%d textures): '%s' gets an empty texture\n", kSolvaneCacheSize, file);
        return SharedTexture();
    }
    SolvaneTexture& record = solvane.textures[solvane.texture_count++];
    record = SolvaneTexture{};
    record.name = SolvaneCopyName(file);
    // Without the OpenGL back-end there is nothing to upload to: the record stays empty
    // until OpenGL starts (RebuildSolvaneTextures).
    if (SolvaneGlReady()) DecodeAndUpload(record);
    return &record;
}

SolvaneNameA* AddNameA(const char* name) {
    return AddName(solvane.names_a, solvane.name_a_count, solvane.full_name_a, name, "A");
}

SolvaneNameB* AddNameB(const char* name) {
    return AddName(solvane.names_b, solvane.name_b_count, solvane.full_name_b, name, "B");
}

void NoOperation() {}

}  // namespace solvane_ops
