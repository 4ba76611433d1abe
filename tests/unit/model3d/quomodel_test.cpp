// quomodel: an OBJ converted and written by the tool reads back through the engine's
// model loader with its triangles, shared vertices, normals, texture coordinates and
// material; the tool's refusals and its command line.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "model3d/solvane_ops.h"
#include "model3d_test_support.h"
#include "obj_convert.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "sys/fs.h"

namespace {

// Runs OBJ text through the converter and the writer, then loads the result with the engine, so
// both sides of the model format are checked against each other. ConvertObj or ConvertObjText
// fills a ModelData, WriteModelFile stores it, and LoadModel reads it back. A failure in the first
// two returns false with its reason in error, while lesser problems go to warnings. LoadModel
// gives a 12-index placeholder for an unreadable file, so the index counts also show that a real
// model was loaded.
class Model3dQuomodel : public Model3dFixture {
protected:
    // Converts obj text (written to name.obj) and loads the result through the engine.
    SolvaneModel* ConvertAndLoad(const std::string& obj, const std::string& name = "m") {
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before ConvertObj opens it.
        std::ofstream(Path(name + ".obj")) << obj;
        ModelData data;
        std::string error, warnings;
        // ASSERT_TRUE cannot be used in a function that returns a value, so after a failure the
        // load below still runs.
        EXPECT_TRUE(ConvertObj(Path(name + ".obj"), ConvertOptions{}, data, error, warnings)) << error;
        EXPECT_TRUE(WriteModelFile(data, Path(name + ".mdl"), error)) << error;
        return solvane_ops::LoadModel(Path(name + ".mdl").c_str());
    }
    // Returns the reason from whichever step failed, or an empty string on success. The output
    // name is the whole input name plus ".mdl", so tri.obj becomes tri.obj.mdl; the tests below
    // rely on that name and on its ".tmp" form.
    static std::string Convert(const std::string& path) {
        ModelData data;
        std::string error, warnings;
        if (ConvertObj(path, ConvertOptions{}, data, error, warnings)) WriteModelFile(data, path + ".mdl", error);
        return error;
    }
};

using Vec3 = std::array<float, 3>;

Vec3 At(const float* a, int i) { return {a[3 * i], a[3 * i + 1], a[3 * i + 2]}; }

TEST_F(Model3dQuomodel, CrateReadsBackWithItsTrianglesNormalsAndFlippedV) {
    std::filesystem::copy_file(QUOMODEL_ASSETS "/crate.obj", Path("crate.obj"));
    // The material file is looked up beside the OBJ, so both are copied; without it there would be
    // no diffuse texture line to find.
    std::filesystem::copy_file(QUOMODEL_ASSETS "/crate.mtl", Path("crate.mtl"));
    ModelData data;
    std::string error, warnings;
    ASSERT_TRUE(ConvertObj(Path("crate.obj"), ConvertOptions{}, data, error, warnings)) << error;
    ASSERT_TRUE(WriteModelFile(data, Path("crate.mdl"), error)) << error;
    LogLines log;
    SolvaneModel* m = solvane_ops::LoadModel(Path("crate.mdl").c_str());
    // Six quads, each corner with its face's normal: 24 vertices, 12 triangles.
    ASSERT_EQ(m->vertex_count, 24);
    ASSERT_EQ(m->index_count, 36);
    ASSERT_NE(m->normals, nullptr);
    ASSERT_NE(m->texcoords, nullptr);
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "-Topology 'crate': 24 vertices and 12 faces"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "-Diffuse Texture 'crate.bmp'"), lines.end());
    for (int t = 0; t < 12; ++t) {
        const Vec3 a = At(m->positions, m->indices[3 * t]);
        const Vec3 b = At(m->positions, m->indices[3 * t + 1]);
        const Vec3 c = At(m->positions, m->indices[3 * t + 2]);
        // The first corner's normal serves for the whole triangle, because corners are not shared
        // between faces here.
        const Vec3 n = At(m->normals, m->indices[3 * t]);
        // Counter-clockwise seen from outside: the winding agrees with the normal.
        const Vec3 e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2 = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of the two edges. For (-1,-1,1), (1,-1,1), (1,1,1) the edges are
        // (2,0,0) and (2,2,0), the product is (0,0,4), and its dot product with the normal (0,0,1)
        // is 4; reversed winding would give -4.
        const Vec3 x = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        EXPECT_GT(x[0] * n[0] + x[1] * n[1] + x[2] * n[2], 0.0f) << "triangle " << t;
        // Every corner lies on the face its normal names.
        for (const Vec3& p : {a, b, c}) EXPECT_EQ(p[0] * n[0] + p[1] * n[1] + p[2] * n[2], 1.0f) << "triangle " << t;
    }
    // The front face's first corner: OBJ (0, 0) becomes (0, 1).
    bool found = false;
    // Three faces meet at this corner, each with its own vertex, so the normal is needed to pick
    // the front one. The found flag keeps the test from passing when no vertex matches.
    for (int v = 0; v < 24; ++v)
        if (At(m->positions, v) == Vec3{-1, -1, 1} && At(m->normals, v) == Vec3{0, 0, 1}) {
            EXPECT_EQ(m->texcoords[2 * v], 0.0f);
            EXPECT_EQ(m->texcoords[2 * v + 1], 1.0f);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(Model3dQuomodel, SharedCornersAreStoredOnceAndMissingNormalsAreComputed) {
    SolvaneModel* m = ConvertAndLoad("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    EXPECT_EQ(m->vertex_count, 4);
    // The quad is split into two triangles, whose 6 indices reuse two of the 4 stored vertices.
    EXPECT_EQ(m->index_count, 6);
    EXPECT_EQ(m->texcoords, nullptr);  // the OBJ has none
    ASSERT_NE(m->normals, nullptr);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(At(m->normals, v), (Vec3{0, 0, 1})) << v;
    std::set<std::array<uint16_t, 3>> triangles;
    // A set drops repeats, so the same triangle written twice would leave a size of 1.
    for (int t = 0; t < 2; ++t) triangles.insert({m->indices[3 * t], m->indices[3 * t + 1], m->indices[3 * t + 2]});
    EXPECT_EQ(triangles.size(), 2u);
}

TEST_F(Model3dQuomodel, RefusesWhatTheFormatCannotHold) {
    std::ofstream(Path("points.obj")) << "v 0 0 0\nv 1 0 0\n";
    EXPECT_EQ(Convert(Path("points.obj")), "'" + Path("points.obj") + "' has no faces");

    std::ofstream big(Path("big.obj"));
    // 65536 / 3 is 21845; one more makes 21846 triangles, and three corners each give 65538.
    const int triangles = 65536 / 3 + 1;  // 65538 distinct corners
    // Every x differs, so no corners can be merged to bring the count under the limit.
    for (int i = 0; i < 3 * triangles; ++i) big << "v " << i << " 0 " << (i % 7) << "\n";
    for (int t = 0; t < triangles; ++t) big << "f " << 3 * t + 1 << " " << 3 * t + 2 << " " << 3 * t + 3 << "\n";
    // Unlike the unnamed streams, this one would still hold unwritten text when the converter
    // reads the file.
    big.close();
    EXPECT_EQ(Convert(Path("big.obj")),
              "'" + Path("big.obj") + "' needs 65538 vertices; the model format holds at most 65535");
    EXPECT_FALSE(std::filesystem::exists(Path("big.obj.mdl")));

    EXPECT_FALSE(Convert(Path("missing.obj")).empty());
}

TEST_F(Model3dQuomodel, RefusesIndicesOutsideTheArraysAndNonFiniteCoordinates) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        std::string obj;
        std::string error;
    };
    // Negative OBJ indices count back from the latest vertex, so with three vertices -3 is the
    // first and -4 names nothing. 1e39 and 1e300 are beyond the largest float, about 3.4e38. 3e38
    // fits, but computing the missing normals multiplies two such values, about 9e76, which does
    // not.
    const Case cases[] = {
        {tri + "f 1 2 4\n", "a face names a vertex that does not exist"},
        {tri + "f 1 2 -4\n", "a face names a vertex that does not exist"},
        {tri + "vt 0 0\nf 1/1 2/2 3/1\n", "a face names a texture coordinate that does not exist"},
        {tri + "vn 0 0 1\nf 1//1 2//1 3//9\n", "a face names a normal that does not exist"},
        {"v 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n", "'m.obj' has a coordinate that is not a finite number"},
        {tri + "vt 0 1e300\nf 1/1 2/1 3/1\n", "'m.obj' has a coordinate that is not a finite number"},
        {"v 0 0 0\nv 3e38 0 0\nv 0 3e38 0\nf 1 2 3\n", "'m.obj' has coordinates too large to compute its normals"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obj);
        ModelData data;
        std::string error, warnings;
        // The second argument is only the name used in messages, as no m.obj exists on disk.
        EXPECT_FALSE(ConvertObjText(c.obj, "m.obj", nullptr, ConvertOptions{}, data, error, warnings));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(Model3dQuomodel, FifoAsTheObjOrItsMaterialFileIsRefusedNotWaitedOn) {
    ASSERT_TRUE(TestMakeFifo(Path("pipe.obj")));
    // Opening a FIFO with no writer would block, so the file type has to be checked without
    // waiting on the open.
    const std::string error = Convert(Path("pipe.obj"));
    EXPECT_EQ(error, "cannot read '" + Path("pipe.obj") + "': not a regular file (FIFO)");

    ASSERT_TRUE(TestMakeFifo(Path("pipe.mtl")));
    std::ofstream(Path("t.obj")) << "mtllib pipe.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    ModelData data;
    std::string why, warnings;
    // An unreadable material file is only a warning: the geometry still converts, without a
    // texture name. An unreadable OBJ is an error.
    ASSERT_TRUE(ConvertObj(Path("t.obj"), ConvertOptions{}, data, why, warnings)) << why;
    EXPECT_NE(warnings.find("material file 'pipe.mtl' not read: not a regular file (FIFO)"), std::string::npos)
        << warnings;
    EXPECT_TRUE(data.diffuse_texture.empty());
}

// The file is written to OUT.tmp and renamed over OUT: a link planted at OUT.tmp is
// removed, never followed, and OUT ends as a regular file.
TEST_F(Model3dQuomodel, ALinkAtTheTemporaryNameIsNeverFollowed) {
    std::ofstream(Path("victim")) << "keep";
    ASSERT_TRUE(TestMakeSymlink(Path("victim"), Path("tri.obj.mdl.tmp")));
    std::ofstream(Path("tri.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    EXPECT_EQ(Convert(Path("tri.obj")), "");
    std::ifstream victim(Path("victim"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
    // symlink_status looks at the name itself. A plain is_regular_file(path) would follow a link
    // and also accept one left at the output name.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Path("tri.obj.mdl"))));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("tri.obj.mdl.tmp"))));
    EXPECT_EQ(solvane_ops::LoadModel(Path("tri.obj.mdl").c_str())->index_count, 3);
}

TEST_F(Model3dQuomodel, AFailedWriteKeepsTheOldModelAndSaysWhy) {
    std::ofstream(Path("tri.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::ofstream(Path("tri.obj.mdl")) << "old";
    // The fault is set on the temporary name because that is the file being written; the old model
    // is replaced only by the final rename.
    SysInjectFileFault(Path("tri.obj.mdl.tmp").c_str(), SysFileFault::Write, ENOSPC);
    const std::string error = Convert(Path("tri.obj"));
    // Cleared before the checks so that the injected fault does not outlast this conversion.
    SysClearFileFaults();
    EXPECT_EQ(error, "cannot write '" + Path("tri.obj.mdl") + "': " + std::strerror(ENOSPC));
    std::ifstream old(Path("tri.obj.mdl"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    EXPECT_FALSE(std::filesystem::exists(Path("tri.obj.mdl.tmp")));
}

// Returns the tool's exit status: 0 for success, 1 for a failed conversion and 2 for a wrong
// command line.
int RunQuomodel(const std::vector<std::string>& args) { return TestRunTool(QUOMODEL_BIN, args); }

TEST_F(Model3dQuomodel, CommandLine) {
    EXPECT_EQ(RunQuomodel({"--help"}), 0);
    EXPECT_EQ(RunQuomodel({}), 2);
    // Has both file names, so the unknown option alone causes the refusal.
    EXPECT_EQ(RunQuomodel({"--bogus", "a", "b"}), 2);
    EXPECT_EQ(RunQuomodel({Path("missing.obj"), Path("out.mdl")}), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("out.mdl")));
    std::ofstream(Path("tri.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    EXPECT_EQ(RunQuomodel({Path("tri.obj"), Path("tri.mdl")}), 0);
    EXPECT_EQ(solvane_ops::LoadModel(Path("tri.mdl").c_str())->index_count, 3);
}

}  // namespace
