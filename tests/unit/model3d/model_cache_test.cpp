// The model file loader and the 256-record model cache: chunk kinds, the log lines,
// refused malformed chunks (the model keeps what came before), the placeholder mesh for
// names that are no readable regular file.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model3d/model_file.h"
#include "model3d/solvane_ops.h"
#include "model3d_test_support.h"
#include "model_file_writer.h"
#include "support/test_env.h"

namespace {

using namespace std::string_literals;
using B = ModelBytes;
using Lines = std::vector<std::string>;

// Builds small model files byte by byte, loads them through the engine and checks both the
// resulting model and the log lines written on the way. Load() writes the bytes into the test's
// folder and passes that full path to LoadModel, which caches by name and parses the file chunk by
// chunk. Well-formed files end with an "eof" line, while a malformed one ends with its refusal.
// The tests share the global solvane cache, so its counts and record positions hold only because
// the fixture resets that state before each test.
class Model3dModelLoad : public Model3dFixture {
protected:
    // The full path is the cache key, so a second Load() with the same name in one test would
    // rewrite the file but get back the model already cached. Give each file its own name when a
    // test needs several.
    SolvaneModel* Load(const ModelBytes& bytes, const std::string& name = "m.mdl") {
        bytes.WriteTo(Path(name));
        return solvane_ops::LoadModel(Path(name).c_str());
    }
};

// Copies n elements so that EXPECT_EQ can compare and print whole arrays. The pointer must be
// non-null and hold at least n elements.
std::vector<float> Floats(const float* p, int n) { return std::vector<float>(p, p + n); }
std::vector<uint16_t> Indices(const uint16_t* p, int n) { return std::vector<uint16_t>(p, p + n); }

TEST_F(Model3dModelLoad, SameNameTwiceIsOneRecordAndOneCachingLine) {
    B bytes;
    bytes.Chunk("model_info", B::Info("tri", 3, 1)).Chunk("faces", B::Indices({0, 1, 2}));
    LogLines log;
    SolvaneModel* first = Load(bytes);
    SolvaneModel* second = solvane_ops::LoadModel(Path("m.mdl").c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(solvane.model_count, 1);
    const std::string caching = "SV..caching model '" + Path("m.mdl") + "'";
    // The sizes count the payload alone: "tri" with its ending 0 takes 4 bytes and the two 32-bit
    // counts 8, giving 12, and three 16-bit indices give 6. The whole list is compared, so a
    // second caching line or a second parse would fail here.
    EXPECT_EQ(log.Lines(), (Lines{caching, "Chunk 'model_info' (12 bytes)", "-Topology 'tri': 3 vertices and 1 faces",
                                  "Chunk 'faces' (6 bytes)", "eof"}));
    // Only the header and the faces: no vertex arrays at all.
    EXPECT_EQ(first->positions, nullptr);
    EXPECT_EQ(first->normals, nullptr);
    EXPECT_EQ(first->texcoords, nullptr);
    // The count comes from model_info, so it is 3 even though no position array was loaded.
    EXPECT_EQ(first->vertex_count, 3);
    EXPECT_EQ(first->index_count, 3);
    EXPECT_EQ(Indices(first->indices, 3), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_STREQ(first->name, Path("m.mdl").c_str());
}

TEST_F(Model3dModelLoad, EveryChunkKindReadsBackExactly) {
    // Floats are stored as raw bits, so exact comparison is right even for 1e-3f, which has no
    // exact binary form.
    const std::vector<float> pos = {0, 1, 2, -3.5f, 4.25f, 1e-3f, 7, 8, 9, 10, 11, 12};
    const std::vector<float> nrm = {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, -1, 0};
    const std::vector<float> uv = {0, 0, 1, 0, 0.5f, 1, 1, 1};
    B bytes;
    bytes.Chunk("model_info", B::Info("quad", 4, 2))
        .Chunk("material", B::Text("skin.png"))
        .Chunk("comment", std::string(10, 'x'))
        .Chunk("vtx_positions", B::Floats(pos))
        .Chunk("vtx_normals", B::Floats(nrm))
        .Chunk("vtx_texcoords", B::Floats(uv))
        .Chunk("faces", B::Indices({0, 1, 2, 2, 1, 3}))
        .Chunk("bone_names", B::S32(2) + B::Text("root") + B::Text("arm"))
        .Chunk("vtx_weights", B::S32(1) + B::U16(0) + B::U16(3) + B::F32(0.5f));
    LogLines log;
    SolvaneModel* m = Load(bytes);
    EXPECT_EQ(m->vertex_count, 4);
    EXPECT_EQ(m->index_count, 6);
    EXPECT_EQ(Floats(m->positions, 12), pos);
    EXPECT_EQ(Floats(m->normals, 12), nrm);
    EXPECT_EQ(Floats(m->texcoords, 8), uv);
    EXPECT_EQ(Indices(m->indices, 6), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    const Lines lines = log.Lines();
    // The unknown chunk sits between known ones on purpose: the positions line after it shows that
    // the parser skipped exactly its 10 bytes. Four vertices of three 4-byte floats make the 48.
    const Lines expected_tail = {"-Diffuse Texture 'skin.png'", "Chunk 'comment' (10 bytes)", "Unknown chunk, skipping..",
                                 "Chunk 'vtx_positions' (48 bytes)"};
    ASSERT_GE(lines.size(), 8u);
    // The four lines before this window are the caching line, the model_info chunk, its topology
    // and the material chunk. The size check above keeps begin() + 8 within the vector.
    EXPECT_EQ(Lines(lines.begin() + 4, lines.begin() + 8), expected_tail);
    EXPECT_EQ(lines.back(), "eof");
}

TEST_F(Model3dModelLoad, EmptyFileGivesNoArraysAndZeroCounts) {
    LogLines log;
    // A file of zero bytes is a valid, empty model, not an unreadable one, so it gets zero counts
    // and not the four-vertex placeholder.
    SolvaneModel* m = Load(B{});
    EXPECT_EQ(log.Lines().back(), "eof");
    EXPECT_EQ(m->positions, nullptr);
    EXPECT_EQ(m->indices, nullptr);
    EXPECT_EQ(m->vertex_count, 0);
    EXPECT_EQ(m->index_count, 0);
}

// A missing name is silent; a directory or FIFO in its place says why it was refused.
TEST_F(Model3dModelLoad, NamesThatAreNoReadableFileGetThePlaceholder) {
    std::filesystem::create_directory(Path("folder.mdl"));
    ASSERT_TRUE(TestMakeFifo(Path("pipe.mdl")));  // opening it would block
    for (const char* name : {"nowhere.mdl", "folder.mdl", "pipe.mdl"}) {
        SCOPED_TRACE(name);
        LogLines log;
        SolvaneModel* m = solvane_ops::LoadModel(Path(name).c_str());
        const Lines lines = log.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "SV..caching model '" + Path(name) + "'");
        if (std::string(name) == "nowhere.mdl") {
            EXPECT_EQ(lines.size(), 1u);
        } else {
            ASSERT_EQ(lines.size(), 2u);
            const std::string refusal = "SV> model '" + Path(name) + "' refused: not a regular file";
            // Compares only the start of the line, so the message may go on with more detail after
            // these words.
            EXPECT_EQ(lines[1].substr(0, refusal.size()), refusal);
        }
        EXPECT_EQ(m->vertex_count, 4);
        EXPECT_EQ(m->index_count, 12);
        EXPECT_EQ(Floats(m->positions, 12), (std::vector<float>{0, 10, 0, 10, 0, 0, 0, 0, 10, 10, 0, 10}));
        EXPECT_EQ(Floats(m->texcoords, 8), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
        // Each triangle leaves out one of the four vertices, so the placeholder is a closed
        // tetrahedron: 4 triangles times 3 gives the 12 indices.
        EXPECT_EQ(Indices(m->indices, 12), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 1, 3, 2, 1, 3}));
        ASSERT_NE(m->normals, nullptr);
        // The normals are present but zero, so code that reads them finds an array of the right
        // length.
        EXPECT_EQ(Floats(m->normals, 12), std::vector<float>(12, 0.0f));
    }
}

// Malformed files: the log line that stops the parse, and what the model keeps.
struct Malformed {
    const char* what;
    // A std::string and not a char pointer, because the file bytes contain zeros that would end a
    // C string early.
    std::string bytes;
    const char* last_line;
    int32_t vertex_count;
    bool has_positions;
    bool has_indices;
};

class Model3dMalformed : public Model3dModelLoad, public ::testing::WithParamInterface<Malformed> {};

TEST_P(Model3dMalformed, StopsWithItsLineAndKeepsWhatCameBefore) {
    const Malformed& c = GetParam();
    LogLines log;
    B bytes;
    bytes.Append(c.bytes);
    SolvaneModel* m = Load(bytes);
    // back() on an empty vector is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(log.Lines().empty());
    // The refusal must be the last line, which also proves that no "eof" follows it.
    EXPECT_EQ(log.Lines().back(), c.last_line) << c.what;
    EXPECT_EQ(m->vertex_count, c.vertex_count) << c.what;
    EXPECT_EQ(m->positions != nullptr, c.has_positions) << c.what;
    EXPECT_EQ(m->indices != nullptr, c.has_indices) << c.what;
}

std::string Info3() { return B().Chunk("model_info", B::Info("t", 3, 1)).str(); }
std::string Pos3() { return B().Chunk("vtx_positions", B::Floats(std::vector<float>(9, 1.0f))).str(); }

// Chunk() writes a matching size, while Raw() takes the declared size separately, so the two can
// disagree. Three vertices need 3 * 3 * 4 = 36 bytes, so eight floats (32) are refused. A face
// count of 0x7FFFFFFF times 3 would not fit a 32-bit index count. Each weight takes 8 bytes, so a
// 12-byte chunk has room for one after its count, not two. The s suffix keeps the zero inside
// "ab\0c", making the 8 declared bytes real.
const Malformed kMalformed[] = {
    {"no marker", Info3() + "x", "Error: not k", 3, false, false},
    {"size zero", Info3() + B().Raw("faces", 0, "").str(), "Strange size 0", 3, false, false},
    {"negative size", Info3() + Pos3() + B().Raw("faces", -6, "").str(), "Strange size -6", 3, true, false},
    {"array before model_info", Pos3(), "Error: chunk 'vtx_positions' before model_info refused", 0, false, false},
    {"array one float short", Info3() + B().Chunk("vtx_positions", B::Floats(std::vector<float>(8, 1.0f))).str(),
     "Error: chunk 'vtx_positions' holds 32 bytes, its array 36", 3, false, false},
    {"array declared larger than the file", Info3() + B().Raw("vtx_positions", 36, B::Floats({1, 2})).str(),
     "Error: chunk 'vtx_positions' cut short", 3, false, false},
    {"face index past the vertices", Info3() + Pos3() + B().Chunk("faces", B::Indices({0, 1, 3})).str(),
     "Error: face index 3 past 3 vertices refused", 3, true, false},
    {"second model_info after arrays", Info3() + Pos3() + B().Chunk("model_info", B::Info("t", 9, 1)).str(),
     "Error: model_info after the arrays refused", 3, true, false},
    {"negative vertex count", B().Chunk("model_info", B::Info("t", -1, 1)).str(),
     "Error: model_info counts -1 vertices and 1 faces refused", 0, false, false},
    {"face count overflowing the index count", B().Chunk("model_info", B::Info("t", 3, 0x7FFFFFFF)).str(),
     "Error: model_info counts 3 vertices and 2147483647 faces refused", 0, false, false},
    {"bone count beyond the chunk", Info3() + B().Raw("bone_names", 8, B::S32(1000000) + "ab\0c"s).str(),
     "Error: chunk 'bone_names' count 1000000 refused", 3, false, false},
    {"weight count beyond the chunk", Info3() + B().Raw("vtx_weights", 12, B::S32(2) + std::string(8, '\0')).str(),
     "Error: chunk 'vtx_weights' count 2 refused", 3, false, false},
    {"file ends inside a chunk name", Info3() + "kvtx_pos", "Error: chunk 'vtx_pos' cut short", 3, false, false},
};

// Test names may hold only letters, digits and underscores and must be unique, so the spaces are
// dropped: "size zero" becomes "sizezero". Two descriptions that differ only in spaces or
// punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Cases, Model3dMalformed, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& info) {
                             std::string name;
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(Model3dModelLoad, LongNamesAreCutAt511CharactersAndReadingGoesOnThere) {
    // No 0 within the first 511 characters: the name is cut there and the next four
    // bytes are the size, so this 3-byte chunk is skipped and the header after it read.
    B bytes;
    bytes.Append("k" + std::string(511, 'n') + B::S32(3) + "abc").Chunk("model_info", B::Info("t", 3, 1));
    LogLines log;
    SolvaneModel* m = Load(bytes);
    const Lines lines = log.Lines();
    ASSERT_EQ(lines.size(), 6u);
    // The opening "Chunk '" is 7 characters, so with kConsoleLineBytes - 8 of the name it makes
    // kConsoleLineBytes - 1, leaving one byte for the terminator. rfind(..., 0) == 0 tests for a
    // prefix.
    EXPECT_EQ(lines[1].rfind("Chunk '" + std::string(kConsoleLineBytes - 8, 'n'), 0), 0u);
    EXPECT_EQ(lines[2], "Unknown chunk, skipping..");
    // The name "t" with its 0 takes 2 bytes and the counts 8, hence 10. Reading this header
    // correctly proves the parser resumed at the right byte.
    EXPECT_EQ(lines[3], "Chunk 'model_info' (10 bytes)");
    EXPECT_EQ(m->vertex_count, 3);
}

TEST_F(Model3dModelLoad, The257thNameGetsASharedPlaceholder) {
    // Missing files take a cache record too, so the cache can be filled without writing any.
    for (int i = 0; i < kSolvaneCacheSize; ++i) solvane_ops::LoadModel(("no-such-model-" + std::to_string(i)).c_str());
    ASSERT_EQ(solvane.model_count, kSolvaneCacheSize);
    LogLines log;
    SolvaneModel* a = solvane_ops::LoadModel("extra1");
    SolvaneModel* b = solvane_ops::LoadModel("extra2");
    EXPECT_EQ(solvane.model_count, kSolvaneCacheSize);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->index_count, 12);
    EXPECT_STREQ(a->name, "");
    // Placeholders handed out by a full cache are not recorded under their names, so each such
    // load logs again.
    EXPECT_EQ(log.Lines(), (Lines{"SV..model cache full (256 models): 'extra1' gets the placeholder mesh",
                                  "SV..model cache full (256 models): 'extra2' gets the placeholder mesh"}));
    // The records already cached are still found by name.
    EXPECT_EQ(solvane_ops::LoadModel("no-such-model-7"), &solvane.models[7]);
}

}  // namespace
