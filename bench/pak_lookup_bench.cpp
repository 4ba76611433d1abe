// Pak member lookup: the name index built at OpenPak against the directory-order
// scan, for paks of 10, 1 000 and 100 000 members; the cost of opening; and
// SetResourceBase on paks of 10 000 and 100 000 members beside a reference that reads
// the directory in one fread and builds the same index, both with a second thread
// alive (as in the running host, where stream calls then take their lock). Goal:
// SetResourceBase <= 1.5 x the reference.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "files/files.h"
#include "files/pak.h"

namespace {

void PutU32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::string MemberName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "data/gfx/level%02d/member_%06d.png", i % 37, i);
    return name;
}

// Paks of count empty members, written once per size into the temp directory.
std::map<int, std::string> pak_files;

const std::string& PakFile(int count) {
    std::map<int, std::string>& files = pak_files;
    auto found = files.find(count);
    if (found != files.end()) return found->second;
    std::vector<unsigned char> bytes(kPakMagic, kPakMagic + 8);
    PutU32(bytes, 16);
    PutU32(bytes, 0);
    PutU32(bytes, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string name = MemberName(i);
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
    uint32_t state = 12345;
    for (int i = 0; i < 64; ++i) {
        state = state * 1664525u + 1013904223u;
        std::string name = MemberName(static_cast<int>(state % static_cast<uint32_t>(count)));
        for (char& c : name)
            if (c >= 'a' && c <= 'z' && (i & 1)) c = static_cast<char>(c - 'a' + 'A');
        queries.push_back(name);
    }
    queries.push_back("data/gfx/not_in_the_pak.png");
    return queries;
}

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
        next = next + 1 == queries.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    ClosePak(pak);
}

void BM_OpenPak(benchmark::State& state) {
    const std::string& path = PakFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PakRecord pak;
        benchmark::DoNotOptimize(OpenPak(pak, path.c_str()));
        ClosePak(pak);
    }
}

// A thread that waits for the whole run: the process is multi-threaded, as the host is
// once the mixer's feeding thread runs.
class SecondThread {
public:
    SecondThread() : thread_([this] {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return done_; });
    }) {}
    ~SecondThread() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

uint32_t LoadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The reference: the header, one fread of the directory, the entries with their names
// and the lower-cased name index, without the reader's checks.
void OneReadReference(const char* path, std::vector<PakEntry>& entries,
                      std::unordered_map<std::string, int32_t>& index) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return;
    unsigned char header[16];
    if (std::fread(header, 16, 1, f) == 1) {
        const uint32_t dir = LoadU32(header + 8), length = LoadU32(header + 12);
        std::vector<unsigned char> bytes(length - dir);
        std::fseek(f, static_cast<long>(dir), SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size()) {
            const uint32_t count = LoadU32(bytes.data());
            entries.resize(count);
            index.reserve(count);
            const unsigned char* at = bytes.data() + 4;
            for (uint32_t i = 0; i < count; ++i) {
                const size_t n = std::strlen(reinterpret_cast<const char*>(at));
                entries[i].name = static_cast<char*>(std::malloc(n + 1));
                std::memcpy(entries[i].name, at, n + 1);
                at += n + 1;
                entries[i].offset = LoadU32(at);
                entries[i].size = LoadU32(at + 4);
                entries[i].mtime = LoadU32(at + 8);
                entries[i].attrib = LoadU32(at + 12);
                at += 16;
                std::string lower(entries[i].name, n);
                for (char& c : lower)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                index.emplace(std::move(lower), static_cast<int32_t>(i));
            }
        }
    }
    std::fclose(f);
}

void BM_SetResourceBase(benchmark::State& state) {
    std::string base = PakFile(static_cast<int>(state.range(0)));
    base.resize(base.size() - 4);  // the pak is named after the base
    SecondThread second;
    for (auto _ : state) SetResourceBase(0, base.c_str());
    state.counters["members"] = static_cast<double>(main_pak.count);
    ClosePak(main_pak);
}

void BM_OneReadReference(benchmark::State& state) {
    const std::string& path = PakFile(static_cast<int>(state.range(0)));
    SecondThread second;
    for (auto _ : state) {
        std::vector<PakEntry> entries;
        std::unordered_map<std::string, int32_t> index;
        OneReadReference(path.c_str(), entries, index);
        benchmark::DoNotOptimize(index.size());
        for (PakEntry& e : entries) std::free(e.name);
    }
}

BENCHMARK(BM_SetResourceBase)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneReadReference)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Lookup<FindPakEntryIndex>)->Name("BM_IndexLookup")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Lookup<ScanPakEntryIndex>)->Name("BM_ScanLookup")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_OpenPak)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [count, path] : pak_files) std::remove(path.c_str());
    return 0;
}
