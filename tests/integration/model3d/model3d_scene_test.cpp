// The 3D library in the real quola on OpenGL (SDL's offscreen driver: Mesa through EGL):
// the placeholder mesh at the origin draws four triangles, a crate converted by quomodel
// draws textured, 2D drawing works after the 3D scene, and without OpenGL the game
// still gets the table. Frames are compared with golden images with a tolerance.
#include <gtest/gtest.h>

#include "support/golden_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "integration/process.h"
#include "support/run_tool.h"

namespace {

// The tests run the real host on a small text scene and check what comes back: numbers from the
// module, log lines and the pixels of one frame. SceneRun writes the common files in its
// constructor, and its Run starts the host and loads the results into its fields, so textures and
// models must be added between the two. Near checks single pixels of known colour, while
// ExpectGolden compares a whole frame with a stored image.
struct Rgba {
    int r, g, b;
};

// Four bytes per pixel. The size stays 0x0 when no frame file could be read, which ExpectGolden
// reports as a failure.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top-down rows
    Rgba At(int x, int y) const {
        // Coordinates are not checked and must lie inside the frame. With width 160, pixel (5, 5)
        // starts at byte (5 * 160 + 5) * 4 = 3220.
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

bool Near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Text(Rgba c) {
    char s[40];
    std::snprintf(s, sizeof s, "(%d, %d, %d)", c.r, c.g, c.b);
    return s;
}

// A 24-bit BMP of size x size in four quadrants: red, green (top), blue, yellow (bottom).
void WriteQuadrantBmp(const std::string& path, int size) {
    // BMP rows must fill a multiple of four bytes and no padding is written here, so size has to
    // be a multiple of 4; 8 pixels give 24 bytes.
    const int row = size * 3;
    // The pixels follow a 14-byte file header and a 40-byte info header. For size 8 that is 192
    // bytes of data and 246 in the file.
    const uint32_t data = static_cast<uint32_t>(row * size), file = 54 + data;
    std::string b = "BM";
    // BMP numbers are little-endian, so the low byte goes first whatever the machine.
    auto u32 = [&b](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto u16 = [&b](uint16_t v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>(v >> 8); };
    // The height is written as a positive number, which tells readers that the bottom row comes
    // first; the loop below has to keep to that.
    u32(file); u32(0); u32(54); u32(40); u32(size); u32(size); u16(1); u16(24); u32(0); u32(data);
    u32(2835); u32(2835); u32(0); u32(0);
    for (int y = size - 1; y >= 0; --y)  // bottom-up rows
        for (int x = 0; x < size; ++x) {
            const bool right = x >= size / 2, bottom = y >= size / 2;
            Rgba c = !bottom ? (right ? Rgba{0, 255, 0} : Rgba{255, 0, 0}) : (right ? Rgba{255, 255, 0} : Rgba{0, 0, 255});
            // BMP stores each pixel as blue, green, red.
            b += static_cast<char>(c.b);
            b += static_cast<char>(c.g);
            b += static_cast<char>(c.r);
        }
    std::ofstream(path, std::ios::binary) << b;
}

// The driver these tests run with (ctest sets it): offscreen, or windows on Windows.
std::string Driver() {
    const char* d = std::getenv("SDL_VIDEODRIVER");
    return d ? d : "offscreen";
}

struct SceneRun {
    GameFolder folder;
    RunResult result;
    std::map<std::string, long> values;
    Frame frame;

    SceneRun(const std::string& scene, const std::string& ini = "log_to_file 1\n") {
        folder.CopyIn(SOLVANE_MODULE, "prog.dll");
        folder.CopyIn(QUOLA_CODEC, "picture_codec.dll");
        folder.Write("quola.ini", ini);
        folder.Write("scene.txt", scene);
    }
    void Run() {
        result = RunIn(folder, QUOLA_BIN,
                       {"SDL_VIDEODRIVER=" + Driver(), "SDL_AUDIODRIVER=dummy",
                        "QUOLA_MESSAGE_BOX_LOG=" + folder.File("boxes.txt")});
        std::istringstream in(folder.Read("result.txt"));
        std::string key;
        long value = 0;
        while (in >> key >> value) values[key] = value;
        std::ifstream f(folder.File("frame.rgba"), std::ios::binary);
        if (f >> frame.width >> frame.height) {
            f.get();
            frame.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
            f.read(reinterpret_cast<char*>(frame.rgba.data()), static_cast<std::streamsize>(frame.rgba.size()));
        }
    }
    // The crate converted by quomodel to crate.mdl, with the quadrant texture crate.bmp.
    void AddCrate() {
        folder.CopyIn(CRATE_OBJ, "crate.obj");
        folder.CopyIn(CRATE_MTL, "crate.mtl");
        WriteQuadrantBmp(folder.File("crate.bmp"), 8);
        ASSERT_EQ(TestRunTool(QUOMODEL_BIN, {folder.File("crate.obj"), folder.File("crate.mdl")}), 0);
    }
    std::string Log() const { return folder.ReadText("logs/quo_0001.log"); }
    bool Logged(const std::string& line) const { return ("\n" + Log()).find("\n" + line + "\n") != std::string::npos; }
};

// Compares with tests/golden/<name>: every channel within tolerance, except for at most
// a few edge pixels where rasterisers may round differently. QUOLA_REGENERATE_GOLDEN=1
// writes the golden image instead.
void ExpectGolden(const Frame& frame, const std::string& name, int tolerance = 24, double stray = 0.01) {
    ASSERT_GT(frame.width, 0);
    std::vector<uint32_t> argb(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint8_t* p = &frame.rgba[i * 4];
        // Alpha is set to opaque whatever the frame holds: bytes 32, 64, 128 become 0xFF204080.
        argb[i] = 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    GoldenOptions options;
    options.tolerance = tolerance;
    options.colour_only = true;
    options.stray = stray;
    const std::string path = std::string(QUOLA_GOLDEN_DIR) + "/" + name;
    // An empty string means the images match; otherwise the text says how they differ and the
    // drawn frame is saved for a look.
    const std::string difference = CompareWithGolden(path, argb.data(), frame.width, frame.height, options);
    if (!difference.empty()) WritePngPixels("actual_" + name, argb.data(), frame.width, frame.height);
    EXPECT_EQ("", difference) << "the frame is in actual_" << name;
}

int CountNear(const Frame& f, Rgba c, int tolerance) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) n += Near(f.At(x, y), c, tolerance) ? 1 : 0;
    return n;
}

// The module clears to 0.125, 0.25, 0.5, which is about 31.9, 63.8 and 127.5 out of 255; the
// checks allow 4 steps for rounding.
const Rgba kBackground{32, 64, 128};
const Rgba kYellow{255, 255, 0};

TEST(Model3dScene, PlaceholderAtTheOriginShowsFourTriangles) {
    // No model is named, so the module asks for its default, a file that is not in the folder, and
    // the library supplies the placeholder.
    SceneRun run("texture quad.bmp\n");
    WriteQuadrantBmp(run.folder.File("quad.bmp"), 8);
    run.Run();
    ASSERT_FALSE(run.result.timed_out);
    ASSERT_EQ(run.result.exit_code, 0) << run.Log();
    ASSERT_EQ(run.values["gl_active"], 1) << "OpenGL did not start:\n" << run.Log();
    EXPECT_EQ(run.values["index_count"], 12);
    // Twelve indices make four triangles, and feedback mode returns four polygons, so none was
    // clipped away or culled.
    EXPECT_EQ(run.values["polygons"], 4);
    EXPECT_NE(run.values["texture"], 0);
    EXPECT_TRUE(run.Logged("SV..caching model 'no-such-model.mdl'")) << run.Log();
    EXPECT_TRUE(run.Logged("SV..caching texture 'quad.bmp' (8x8)")) << run.Log();
    // The 2D square after the scene, in the top-down screen state; the corners show the clear colour.
    EXPECT_TRUE(Near(run.frame.At(5, 5), kYellow, 4)) << Text(run.frame.At(5, 5));
    EXPECT_TRUE(Near(run.frame.At(159, 0), kBackground, 4)) << Text(run.frame.At(159, 0));
    EXPECT_TRUE(Near(run.frame.At(0, 119), kBackground, 4)) << Text(run.frame.At(0, 119));
    ExpectGolden(run.frame, "model3d_placeholder.png");
}

TEST(Model3dScene, TexturedCrateFromQuomodelRenders) {
    SceneRun run("model crate.mdl\ntexture crate.bmp\neye 3 2.5 4\ntarget 0 0 0\n");
    ASSERT_NO_FATAL_FAILURE(run.AddCrate());
    run.Run();
    ASSERT_EQ(run.result.exit_code, 0) << run.Log();
    ASSERT_EQ(run.values["gl_active"], 1) << "OpenGL did not start:\n" << run.Log();
    EXPECT_EQ(run.values["vertex_count"], 24);
    EXPECT_EQ(run.values["polygons"], 12);
    EXPECT_TRUE(run.Logged("-Diffuse Texture 'crate.bmp'")) << run.Log();
    EXPECT_TRUE(run.Logged("-Topology 'crate': 24 vertices and 12 faces")) << run.Log();
    // Every quadrant of the texture shows on the visible faces.
    for (Rgba c : {Rgba{255, 0, 0}, Rgba{0, 255, 0}, Rgba{0, 0, 255}})
        EXPECT_GT(CountNear(run.frame, c, 40), 50) << Text(c);
    EXPECT_GT(CountNear(run.frame, kYellow, 40), 64 + 50);  // the texture's and the 2D square's
    EXPECT_TRUE(Near(run.frame.At(5, 5), kYellow, 4));
    ExpectGolden(run.frame, "model3d_crate.png");
}

TEST(Model3dScene, TheMeshTakesOpenGLsCurrentColourNotTheDrawColour) {
    // Red left in OpenGL by a fill, then green chosen as the draw colour: the crate is
    // tinted red (its green and blue quadrants go dark), never green.
    SceneRun run("model crate.mdl\ntexture crate.bmp\neye 3 2.5 4\ntarget 0 0 0\nmesh_colour 1 0 0\n"
                 "text_colour 0 1 0\n");
    ASSERT_NO_FATAL_FAILURE(run.AddCrate());
    run.Run();
    ASSERT_EQ(run.result.exit_code, 0) << run.Log();
    ASSERT_EQ(run.values["gl_active"], 1) << run.Log();
    EXPECT_GT(CountNear(run.frame, Rgba{255, 0, 0}, 40), 100);  // the red and the yellow quadrants
    EXPECT_EQ(CountNear(run.frame, Rgba{0, 255, 0}, 40), 0);
    EXPECT_EQ(CountNear(run.frame, Rgba{0, 0, 255}, 40), 0);
    EXPECT_TRUE(Near(run.frame.At(5, 5), kYellow, 4));  // the 2D square keeps its own colour
}

TEST(Model3dScene, TexturesAreUploadedAgainAfterAVideoRestart) {
    // The restart drops the old context; the crate must look the same drawn afterwards.
    SceneRun run("model crate.mdl\ntexture crate.bmp\neye 3 2.5 4\ntarget 0 0 0\nreinit 1\nframes 3\n");
    ASSERT_NO_FATAL_FAILURE(run.AddCrate());
    run.Run();
    ASSERT_EQ(run.result.exit_code, 0) << run.Log();
    ASSERT_EQ(run.values["gl_active"], 1) << run.Log();
    EXPECT_TRUE(run.Logged("=> GL ReInitVideo 160x120x32 win:1 gl:1")) << run.Log();
    ExpectGolden(run.frame, "model3d_crate.png");
}

TEST(Model3dScene, WithoutOpenGLTheTableComesAndDrawsNothing) {
    // The second argument replaces the default settings completely, so logging has to be switched
    // on again for the check at the end.
    SceneRun run("texture quad.bmp\n", "log_to_file 1\nallow_3d_acceleration 0\n");
    WriteQuadrantBmp(run.folder.File("quad.bmp"), 8);
    run.Run();
    ASSERT_EQ(run.result.exit_code, 0) << run.Log();
    EXPECT_EQ(run.values["gl_active"], 0);
    EXPECT_EQ(run.values["texture"], 0);
    // This check also shows that the results were read at all, since the two zeros above would
    // hold for missing keys too.
    EXPECT_EQ(run.values["index_count"], 12);
    EXPECT_TRUE(run.Logged("SV: the OpenGL back-end is not active: 3D drawing does nothing")) << run.Log();
}

}  // namespace
