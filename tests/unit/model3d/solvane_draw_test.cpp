// The 3D library's OpenGL side, watched through a recording entry-point table: 3D and
// 2D state, the projection and camera handed over transposed, clearing, the texture
// cache uploading once, texture choice, mesh drawing from client arrays, the name
// tables, and nothing at all while the OpenGL back-end is not running.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/codec_binding.h"
#include "base/host.h"
#include "core/services.h"
#include "gl/gl_api.h"
#include "model3d/solvane_ops.h"
#include "model3d/solvane_services.h"
#include "model3d_test_support.h"

namespace {

// Each recorder below appends one line here: the call's name, then its arguments, with enums and
// masks in hex and sizes in decimal. Tests compare the whole list, so an added, dropped or
// reordered call in the library fails them.
std::vector<std::string> calls;
std::vector<std::vector<float>> matrices;  // every matrix loaded, as handed over

// The %04X pads to four digits, so the mask 0x500 reads "0x0500"; expected strings must be written
// the same way.
std::string Hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}
// %g drops trailing zeros and keeps six significant digits: 800.0 becomes "800" and 0.25 stays
// "0.25".
std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// GLAPIENTRY gives the function the calling convention of an OpenGL entry point. A new recorder
// needs it too, and takes effect once InstallRecorder puts it in the table.
void GLAPIENTRY Enable(GLenum cap) { calls.push_back("Enable " + Hex(cap)); }
void GLAPIENTRY Disable(GLenum cap) { calls.push_back("Disable " + Hex(cap)); }
void GLAPIENTRY DepthFunc(GLenum f) { calls.push_back("DepthFunc " + Hex(f)); }
void GLAPIENTRY ShadeModel(GLenum m) { calls.push_back("ShadeModel " + Hex(m)); }
void GLAPIENTRY Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    calls.push_back("Viewport " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                    std::to_string(h));
}
void GLAPIENTRY MatrixMode(GLenum m) { calls.push_back("MatrixMode " + Hex(m)); }
void GLAPIENTRY LoadMatrixf(const GLfloat* m) {
    calls.push_back("LoadMatrixf");
    // Copies the sixteen floats, since the pointer may lead to a temporary that is gone when the
    // test looks at it.
    matrices.emplace_back(m, m + 16);
}
void GLAPIENTRY LoadIdentity() { calls.push_back("LoadIdentity"); }
// The near and far arguments are not recorded, so no test here pins them.
void GLAPIENTRY Ortho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble, GLdouble) {
    calls.push_back("Ortho " + Num(l) + "," + Num(r) + "," + Num(b) + "," + Num(t));
}
void GLAPIENTRY ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    calls.push_back("ClearColor " + Num(r) + "," + Num(g) + "," + Num(b) + "," + Num(a));
}
void GLAPIENTRY ClearDepth(GLclampd d) { calls.push_back("ClearDepth " + Num(d)); }
void GLAPIENTRY Clear(GLbitfield mask) { calls.push_back("Clear " + Hex(mask)); }
// Raised before use, so the first name handed out is 42. SetUp does not reset it: a test that
// uploads a texture ahead of the one expecting 42 would shift that number.
GLuint next_texture = 41;
void GLAPIENTRY GenTextures(GLsizei n, GLuint* names) {
    calls.push_back("GenTextures " + std::to_string(n));
    for (GLsizei i = 0; i < n; ++i) names[i] = ++next_texture;
}
void GLAPIENTRY BindTexture(GLenum target, GLuint name) {
    calls.push_back("BindTexture " + Hex(target) + " " + std::to_string(name));
}
void GLAPIENTRY TexParameteri(GLenum, GLenum p, GLint v) {
    calls.push_back("TexParameteri " + Hex(p) + " " + Hex(static_cast<unsigned>(v)));
}
// Of the pixel pointer, the line tells just whether it was null, because an address differs from
// run to run.
void GLAPIENTRY TexImage2D(GLenum, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                           GLenum type, const GLvoid* pixels) {
    calls.push_back("TexImage2D " + std::to_string(level) + " " + Hex(static_cast<unsigned>(internal)) + " " +
                    std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(border) + " " + Hex(format) +
                    " " + Hex(type) + (pixels ? " pixels" : " null"));
}
void GLAPIENTRY TexEnvi(GLenum, GLenum, GLint) { calls.push_back("TexEnvi"); }
void GLAPIENTRY Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    calls.push_back("Color4f " + Num(r) + "," + Num(g) + "," + Num(b) + "," + Num(a));
}
void GLAPIENTRY PushMatrix() { calls.push_back("PushMatrix"); }
void GLAPIENTRY PopMatrix() { calls.push_back("PopMatrix"); }
void GLAPIENTRY Translatef(GLfloat x, GLfloat y, GLfloat z) {
    calls.push_back("Translatef " + Num(x) + "," + Num(y) + "," + Num(z));
}
void GLAPIENTRY EnableClientState(GLenum a) { calls.push_back("EnableClientState " + Hex(a)); }
void GLAPIENTRY DisableClientState(GLenum a) { calls.push_back("DisableClientState " + Hex(a)); }
// Array addresses cannot stand in an expected string, so the last pointer of each kind is kept
// here for comparison with the model's own arrays.
const void* vertex_pointer = nullptr;
const void* texcoord_pointer = nullptr;
const void* normal_pointer = nullptr;
const void* index_pointer = nullptr;
void GLAPIENTRY VertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* p) {
    calls.push_back("VertexPointer " + std::to_string(size) + " " + Hex(type) + " " + std::to_string(stride));
    vertex_pointer = p;
}
void GLAPIENTRY TexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* p) {
    calls.push_back("TexCoordPointer " + std::to_string(size) + " " + Hex(type) + " " + std::to_string(stride));
    texcoord_pointer = p;
}
void GLAPIENTRY NormalPointer(GLenum type, GLsizei stride, const GLvoid* p) {
    calls.push_back("NormalPointer " + Hex(type) + " " + std::to_string(stride));
    normal_pointer = p;
}
void GLAPIENTRY DrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    calls.push_back("DrawElements " + Hex(mode) + " " + std::to_string(count) + " " + Hex(type));
    index_pointer = indices;
}

void InstallRecorder() {
    GlEntryPoints& t = gl_entry_points;
    // Starting from a fresh table keeps entries set by an earlier test from staying behind in this
    // one.
    t = GlEntryPoints{};
    t.glEnable = Enable;
    t.glDisable = Disable;
    t.glDepthFunc = DepthFunc;
    t.glShadeModel = ShadeModel;
    t.glViewport = Viewport;
    t.glMatrixMode = MatrixMode;
    t.glLoadMatrixf = LoadMatrixf;
    t.glLoadIdentity = LoadIdentity;
    t.glOrtho = Ortho;
    t.glClearColor = ClearColor;
    t.glClearDepth = ClearDepth;
    t.glClear = Clear;
    t.glGenTextures = GenTextures;
    t.glBindTexture = BindTexture;
    t.glTexParameteri = TexParameteri;
    t.glTexImage2D = TexImage2D;
    t.glTexEnvi = TexEnvi;
    t.glColor4f = Color4f;
    t.glPushMatrix = PushMatrix;
    t.glPopMatrix = PopMatrix;
    t.glTranslatef = Translatef;
    t.glEnableClientState = EnableClientState;
    t.glDisableClientState = DisableClientState;
    t.glVertexPointer = VertexPointer;
    t.glTexCoordPointer = TexCoordPointer;
    t.glNormalPointer = NormalPointer;
    t.glDrawElements = DrawElements;
}

// A stand-in image codec: names beginning with "bad" fail, others decode to 3 x 2.
int decodes = 0;
int releases = 0;
// Room for 3 x 2 pixels of 4 bytes, 24 in all, matching the 32 bits per pixel Decode reports. It
// is static, so Release has nothing to free.
uint8_t stand_in_pixels[3 * 2 * 4];
uint8_t Decode(PictureCodecImage* image, const char* path) {
    ++decodes;
    // A search from the back that may start no later than position 0 can match at the very
    // beginning or not at all, so this is a prefix test. The attempt is already counted, so
    // failures show in decodes too.
    if (std::string(path).rfind("bad", 0) == 0) return 0;
    image->bpp = 32;
    image->width = 3;
    image->height = 2;
    image->pixels = stand_in_pixels;
    return 1;
}
void Release(PictureCodecImage* image) {
    // Counts a release when the image still carries the buffer Decode gave it; an image handed
    // back with other pixels would leave the count short.
    if (image->pixels == stand_in_pixels) ++releases;
}

class Model3dDraw : public Model3dFixture {
protected:
    // Order matters: the recorder, the running back-end, the codec and the video mode must be in
    // place before the interface lookup, because a first lookup already sets up the view. The
    // recordings are cleared last, so a test sees just its own calls.
    void SetUp() override {
        Model3dFixture::SetUp();
        InstallRecorder();
        ResetGlState();
        // Comes after ResetGlState so that the value stands. Setting it back to null is how a test
        // plays the stopped back-end.
        gl_state.gl_hrc = &gl_state;  // the back-end runs
        saved_codec_ = picture_codec;
        codec_ = PictureCodecInterface{};
        codec_.DecodeFile = Decode;
        codec_.ReleaseImage = Release;
        picture_codec = &codec_;
        decodes = releases = 0;
        // The mode's aspect is 800 / 600 = 1.3333, which turns the projection's y scale of 5.0273
        // into the x scale of 3.7705 expected below.
        host.params.width = 800;
        host.params.height = 600;
        table_ = static_cast<SolvaneInterface*>(BuildCoreInterface()->GetInterface("Solvane", "GetInterface"));
        calls.clear();
        matrices.clear();
    }
    void TearDown() override {
        // The global points at codec_, a member of this fixture, so it must be put back before the
        // fixture is destroyed.
        picture_codec = saved_codec_;
        gl_entry_points = GlEntryPoints{};
        ResetGlState();
        Model3dFixture::TearDown();
    }
    // Looks for an exact line anywhere in the list; it says nothing about order or about how often
    // the call was made.
    static bool Has(const std::string& call) {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
    SolvaneInterface* table_ = nullptr;
    PictureCodecInterface codec_{};
    PictureCodecInterface* saved_codec_ = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(Model3dDraw, FirstLookupSetsSmoothShadingTheDefaultViewAndCamera) {
    // SetUp has already done the first lookup, so the library's state is reset to make the next
    // one count as the first again.
    ResetSolvaneState();
    GetSolvaneInterface();
    ASSERT_EQ(calls, (Calls{"ShadeModel 0x1D01", "Viewport 0,0,800,600", "MatrixMode 0x1701", "LoadMatrixf",
                            "MatrixMode 0x1700", "LoadMatrixf"}));
    // Handed over column-major: P[2][3] (the depth offset) sits at index 14, P[3][2] at 11.
    EXPECT_NEAR(matrices[0][0], 3.7705f, 0.0001f);
    // With near 0.1 and far 100 the depth offset is -2 * 100 * 0.1 / 99.9 = -0.2002.
    EXPECT_NEAR(matrices[0][14], -0.2002f, 0.0001f);
    // Without the transposition the -1 would sit at index 14 and the depth offset here, so these
    // two lines catch a matrix passed on in row order.
    EXPECT_EQ(matrices[0][11], -1.0f);
    EXPECT_EQ(matrices[0][15], 0.0f);
    // The camera's translation lands in the last column, index 12 to 14: -(u . eye) for y.
    EXPECT_NEAR(matrices[1][13], -matrices[1][5] * 50.0f, 0.001f);
    // u = f x s has the length of the unnormalised side vector, about 0.446: its y is
    // 0.446 times the forward vector's 0.447.
    EXPECT_NEAR(matrices[1][5], 0.1994f, 0.001f);
    // The side vector's x is the z of f = (0, 2, -1) / sqrt(5), which is -0.4472. Two InvSqrt
    // factors, each up to 0.18 % low, bring it to about -0.446.
    EXPECT_NEAR(matrices[1][0], -0.446f, 0.001f);
    GetSolvaneInterface();
    EXPECT_EQ(calls.size(), 6u);  // a later lookup sets nothing up again
}

TEST_F(Model3dDraw, Begin3DSetsTheDepthStateAndPutsTheViewBack) {
    table_->Begin3D(1);
    // The first seven calls are the state: texturing on, lighting and blending off, depth test on
    // with "less", stencil test and face culling off. The rest is the view. A state call added to
    // Begin3D moves this split, so both halves must change together.
    const Calls state(calls.begin(), calls.begin() + 7);
    EXPECT_EQ(state, (Calls{"Enable 0x0DE1", "Disable 0x0B50", "Disable 0x0BE2", "Enable 0x0B71", "DepthFunc 0x0201",
                            "Disable 0x0B90", "Disable 0x0B44"}));
    EXPECT_EQ(Calls(calls.begin() + 7, calls.end()),
              (Calls{"Viewport 0,0,800,600", "MatrixMode 0x1701", "LoadMatrixf", "MatrixMode 0x1700", "LoadMatrixf"}));

    calls.clear();
    table_->Begin3D(0);  // back to the screen's 2D state: top-down, the video mode's size
    EXPECT_TRUE(Has("Viewport 0,0,800,600"));
    EXPECT_TRUE(Has("Ortho 0,800,600,0"));
    EXPECT_TRUE(Has("Disable 0x0B71"));
}

TEST_F(Model3dDraw, Begin3DOffInsideARenderTargetReturnsToItsState) {
    Bitmap target{};
    target.width = 64;
    target.height = 32;
    gl_state.current_gl_target = &target;
    // No Begin3D(1) came before: switching off sets the 2D state for the current target and does
    // not depend on a matching start.
    table_->Begin3D(0);
    EXPECT_TRUE(Has("Viewport 0,0,64,32"));
    // Bottom is 0 and top is 32, where the screen has bottom 600 and top 0, so y runs the other
    // way inside a render target.
    EXPECT_TRUE(Has("Ortho 0,64,0,32"));
}

TEST_F(Model3dDraw, ClearsAndViewport) {
    table_->ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    table_->ClearDepth(1.0f);
    table_->SetViewport(10, 20, 300, 200, 1.0f, 1.0f, 50.0f);
    // Each clear value is set just before the Clear that uses it. The mask 0x0500 joins depth
    // (0x0100) and stencil (0x0400), so ClearDepth wipes the stencil buffer as well. SetViewport
    // loads a projection and leaves the camera alone.
    EXPECT_EQ(calls, (Calls{"ClearColor 0.25,0.5,0.75,1", "Clear 0x4000", "ClearDepth 1", "Clear 0x0500",
                            "Viewport 10,20,300,200", "MatrixMode 0x1701", "LoadMatrixf"}));
    // The angle is in radians and is halved: 1 / tan(0.5) = 1.8305, divided by the aspect 300 /
    // 200 = 1.5, gives 1.2203.
    EXPECT_NEAR(matrices[0][0], 1.0f / std::tan(0.5f) / 1.5f, 1e-5f);
}

TEST_F(Model3dDraw, TexturesDecodeAndUploadOnceAndAFailureBindsNothing) {
    LogLines log;
    SolvaneTexture* a = table_->LoadTexture("skin.png");
    SolvaneTexture* again = table_->LoadTexture("skin.png");
    EXPECT_EQ(a, again);
    EXPECT_EQ(decodes, 1);
    // One decode is paired with one release; the second load is served from the cache and touches
    // neither count.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(a->texture, 42u);
    EXPECT_STREQ(a->name, "skin.png");
    // The two filters are set here at upload; the wrap modes come later, from SetTexture.
    EXPECT_EQ(calls, (Calls{"GenTextures 1", "BindTexture 0x0DE1 42", "TexParameteri 0x2801 0x2601",
                            "TexParameteri 0x2800 0x2601", "TexImage2D 0 0x1908 3x2 0 0x1908 0x1401 pixels"}));
    EXPECT_EQ(log.Lines(), Calls{"SV..caching texture 'skin.png' (3x2)"});

    calls.clear();
    testing::internal::CaptureStdout();
    SolvaneTexture* bad = table_->LoadTexture("bad.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SV WARNING: unable to load texture 'bad.png'\n");
    // A failed load still returns a record, not null, and its texture number 0 marks it as empty.
    EXPECT_EQ(bad->texture, 0u);
    EXPECT_EQ(log.Lines().size(), 1u);  // the warning is not in the engine log
    EXPECT_TRUE(calls.empty());

    // Three cases in turn: a failed record leaves texturing on and binds 0, a good one binds its
    // name and sets both wrap modes, and null switches texturing off without a bind.
    table_->SetTexture(nullptr, bad);
    table_->SetTexture(nullptr, a);
    table_->SetTexture(nullptr, nullptr);
    // Texture 0 gets no parameters (WebGL refuses parameters without a texture).
    EXPECT_EQ(calls, (Calls{"Enable 0x0DE1", "BindTexture 0x0DE1 0", "Enable 0x0DE1", "BindTexture 0x0DE1 42",
                            "TexParameteri 0x2802 0x2901", "TexParameteri 0x2803 0x2901", "Disable 0x0DE1"}));
}

TEST_F(Model3dDraw, ThePlaceholderDrawsAsFourTrianglesFromClientArrays) {
    // A model that cannot be found yields the placeholder, not null, so the result can be drawn
    // directly.
    SolvaneModel* m = table_->LoadModel("no-such-model.mdl");
    const float at[3] = {1, 2, 3};
    gl_state.draw_rgba[1] = 0.5f;  // the game's draw colour is not the mesh's: no colour is set
    table_->DrawModel(m, at);
    // Four triangles of three indices make the count 12, and 0x1403 is the unsigned short type of
    // the indices. Stride 0 means tightly packed arrays. The arrays are switched off in reverse
    // order, along with 0x8076, which this draw does not enable.
    EXPECT_EQ(calls, (Calls{"MatrixMode 0x1700", "PushMatrix", "Translatef 1,2,3", "EnableClientState 0x8074",
                            "VertexPointer 3 0x1406 0", "EnableClientState 0x8078", "TexCoordPointer 2 0x1406 0",
                            "EnableClientState 0x8075", "NormalPointer 0x1406 0", "DrawElements 0x0004 12 0x1403",
                            "DisableClientState 0x8075", "DisableClientState 0x8078", "DisableClientState 0x8076",
                            "DisableClientState 0x8074", "PopMatrix"}));
    // The same addresses come through, so the draw reads the model's own arrays and they must stay
    // alive until it is over.
    EXPECT_EQ(vertex_pointer, m->positions);
    EXPECT_EQ(texcoord_pointer, m->texcoords);
    EXPECT_EQ(normal_pointer, m->normals);
    EXPECT_EQ(index_pointer, m->indices);
}

TEST_F(Model3dDraw, MissingArraysDrawNothingOrStayDisabled) {
    SolvaneModel empty{};
    // With no positions or indices the draw stops before its first OpenGL call, so not even the
    // matrix mode changes; a null model ends the same way.
    table_->DrawModel(&empty, nullptr);
    table_->DrawModel(nullptr, nullptr);
    EXPECT_TRUE(calls.empty());

    // Positions and faces but no texture coordinates or normals: those arrays stay off.
    float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    uint16_t indices[3] = {0, 1, 2};
    SolvaneModel bare{};
    bare.positions = positions;
    bare.vertex_count = 3;
    bare.indices = indices;
    bare.index_count = 3;
    // The null position is accepted here, and the mesh is still drawn.
    table_->DrawModel(&bare, nullptr);
    EXPECT_FALSE(Has("EnableClientState 0x8078"));
    EXPECT_FALSE(Has("EnableClientState 0x8075"));
    EXPECT_TRUE(Has("DrawElements 0x0004 3 0x1403"));
}

TEST_F(Model3dDraw, WithoutTheOpenGLBackEndNothingReachesOpenGL) {
    // The table was obtained while the back-end ran. Taking the handle away afterwards shows that
    // the check is made on use: the same table comes back and its entries go quiet.
    gl_state.gl_hrc = nullptr;
    LogLines log;
    EXPECT_EQ(GetSolvaneInterface(), table_);
    EXPECT_EQ(log.Lines(), Calls{"SV: the OpenGL back-end is not active: 3D drawing does nothing"});
    SolvaneTexture* t = table_->LoadTexture("skin.png");
    EXPECT_EQ(t->texture, 0u);
    // The file is not even decoded, since there would be nowhere to upload the pixels; the caller
    // still gets a usable record with texture 0.
    EXPECT_EQ(decodes, 0);
    const float eye[3] = {0, 0, 5}, target[3] = {0, 0, 0};
    table_->Begin3D(1);
    table_->SetViewport(0, 0, 640, 480, 0.5f, 0.1f, 10.0f);
    table_->ClearColor(0, 0, 0, 1);
    table_->ClearDepth(1);
    table_->SetCamera(eye, target, nullptr);
    table_->SetTexture(nullptr, t);
    table_->NoOp10();
    table_->DrawModel(table_->LoadModel("no-such-model.mdl"), eye);
    table_->NoOp12();
    table_->Begin3D(0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Model3dDraw, NameTablesAndFullCachesShareOneEmptyRecord) {
    SolvaneNameA* a = table_->AddNameA("bone");
    EXPECT_EQ(table_->AddNameA("bone"), a);
    // Names are compared with case, so "Bone" gets a record of its own.
    EXPECT_NE(table_->AddNameA("Bone"), a);
    SolvaneNameA* unnamed = table_->AddNameA(nullptr);
    EXPECT_EQ(unnamed->name, nullptr);
    EXPECT_EQ(table_->AddNameA(nullptr), unnamed);  // null names match each other
    SolvaneNameB* b = table_->AddNameB("bone");
    EXPECT_EQ(table_->AddNameB("bone"), b);
    // The OR of the three words is 0 only if each of them is 0, so one check covers a fresh
    // record.
    EXPECT_EQ(b->words[0] | b->words[1] | b->words[2], 0);

    // Starts at the number of names already held, so that exactly the free slots are filled: with
    // one name present, i runs from 1 to 255 and the table ends at 256.
    for (int i = solvane.name_b_count; i < kSolvaneCacheSize; ++i) table_->AddNameB(("n" + std::to_string(i)).c_str());
    LogLines log;
    testing::internal::CaptureStdout();
    // Failed textures take up cache slots too, so 256 names that do not decode are enough to fill
    // it. Their warnings go to the captured stdout.
    for (int i = 0; i < kSolvaneCacheSize; ++i) table_->LoadTexture(("bad" + std::to_string(i)).c_str());
    SolvaneNameB* full_b = table_->AddNameB("one more");
    // This name would decode, but with the cache full it gets an empty texture.
    SolvaneTexture* full_t = table_->LoadTexture("skin.png");
    testing::internal::GetCapturedStdout();
    // Both overflowing names receive the same record, so callers must not treat it as their own:
    // what one writes there, the other sees.
    EXPECT_EQ(table_->AddNameB("and another"), full_b);
    EXPECT_STREQ(full_b->name, "");
    EXPECT_EQ(full_t->texture, 0u);
    // The counts stop at the capacity; requests beyond it do not raise them.
    EXPECT_EQ(solvane.name_b_count, kSolvaneCacheSize);
    EXPECT_EQ(solvane.texture_count, kSolvaneCacheSize);
    // The lines follow the order of the calls, and each overflowing request logs one. The log was
    // opened after table B was filled, so nothing from before that appears.
    EXPECT_EQ(log.Lines(), (Calls{"SV..name table B full (256 names): 'one more' gets a shared record",
                                  "SV..texture cache full (256 textures): 'skin.png' gets an empty texture",
                                  "SV..name table B full (256 names): 'and another' gets a shared record"}));
}

}  // namespace
