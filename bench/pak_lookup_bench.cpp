// Pak member lookup: the name index built at OpenPak against the directory-order
// scan, for paks of 10, 1 000 and 100 000 members; plus the cost of opening.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/pak.h"

namespace {

// Synthetic pak files are assembled byte by byte in memory, with integers stored low byte first,
// and saved once per member count. The lookup benchmarks open such a file and cycle through a
// fixed list of names, using either the index or the scan on identical queries. The opening
// benchmark times a complete open and close. The map of written files serves both as a cache and
// as the list of what to delete at the end.
void PutU32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The number is padded to six digits, so names have equal length for all sizes used here. Member
// 40 becomes "data/gfx/level03/member_000040.png", since 40 % 37 is 3.
std::string MemberName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "data/gfx/level%02d/member_%06d.png", i % 37, i);
    return name;
}

// Paks of count empty members, written once per size into the temp directory.
std::map<int, std::string> pak_files;

// The returned reference stays valid when other sizes are added, because inserting into a std::map
// does not move its existing elements.
const std::string& PakFile(int count) {
    std::map<int, std::string>& files = pak_files;
    auto found = files.find(count);
    if (found != files.end()) return found->second;
    std::vector<unsigned char> bytes(kPakMagic, kPakMagic + 8);
    PutU32(bytes, 16);
    // Placeholder at offset 12, after the 8 magic bytes and one integer. It is overwritten once
    // the total size is known.
    PutU32(bytes, 0);
    PutU32(bytes, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string name = MemberName(i);
        // An entry is the name, a zero byte and four integers: 34 + 1 + 16 = 51 bytes. With the 20
        // bytes before the entries, ten members make a file of 530 bytes.
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        PutU32(bytes, 16);
        PutU32(bytes, 0);
        PutU32(bytes, 0);
        PutU32(bytes, 0x20);
    }
    uint32_t length = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<unsigned char>(length >> (8 * i));
    std::string path = (std::filesystem::temp_directory_path() /
                        ("quola_bench_pak_" + std::to_string(count) + ".pak")).string();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return files.emplace(count, path).first->second;
}

// Names spread over the directory, upper-cased as a game might write them, and one miss.
std::vector<std::string> Queries(int count) {
    std::vector<std::string> queries;
    // The constant seed gives the index and the scan the same sequence of names. The modulo keeps
    // each number below count, which must not be zero.
    uint32_t state = 12345;
    for (int i = 0; i < 64; ++i) {
        state = state * 1664525u + 1013904223u;
        std::string name = MemberName(static_cast<int>(state % static_cast<uint32_t>(count)));
        for (char& c : name)
            if (c >= 'a' && c <= 'z' && (i & 1)) c = static_cast<char>(c - 'a' + 'A');
        queries.push_back(name);
    }
    // This brings the list to 65 queries, 32 of them upper-cased.
    queries.push_back("data/gfx/not_in_the_pak.png");
    return queries;
}

// The function is a template argument, so both variants share this body and the choice is made at
// compile time.
template <int32_t (*Lookup)(const PakRecord&, const char*)>
void BM_Lookup(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    PakRecord pak;
    if (!OpenPak(pak, PakFile(count).c_str())) {
        state.SkipWithError("pak could not be opened");
        return;
    }
    std::vector<std::string> queries = Queries(count);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Lookup(pak, queries[next].c_str()));
        // Wraps to the start without a division in the timed loop.
        next = next + 1 == queries.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    ClosePak(pak);
}

void BM_OpenPak(benchmark::State& state) {
    // The file is written before timing starts, so only opening and closing are measured.
    const std::string& path = PakFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PakRecord pak;
        benchmark::DoNotOptimize(OpenPak(pak, path.c_str()));
        ClosePak(pak);
    }
}

BENCHMARK(BM_Lookup<FindPakEntryIndex>)->Name("BM_IndexLookup")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Lookup<ScanPakEntryIndex>)->Name("BM_ScanLookup")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_OpenPak)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the benchmarks because they reuse the files between calls.
    for (const auto& [count, path] : pak_files) std::remove(path.c_str());
    return 0;
}
