// Pak member lookup: the name index built at OpenPak beside a reference hash index (and
// the directory-order scan), for paks of 10, 1 000 and 100 000 members; the cost of
// opening; and SetResourceBase on paks of 10 000 and 100 000 members beside a reference
// that reads the whole file in one fread and builds an open-addressing index of the
// lower-cased names, both with a second thread alive (as in the running host, where
// stream calls then take their lock). Goal: SetResourceBase <= 1.5 x the reference.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <string_view>
#include <strings.h>
#include <vector>

#include "files/files.h"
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

// The reference: the whole file in one fread, the entries with their names left in those
// bytes, and an open-addressing index of the lower-cased names (linear probing over a
// power-of-two table at most two thirds full, std::hash of the lower-cased name, equal
// names told by strcasecmp), without the reader's checks or its stream.
class ReferencePak {
public:
    bool Open(const char* path) {
        FILE* f = std::fopen(path, "rb");
        if (f == nullptr) return false;
        std::fseek(f, 0, SEEK_END);
        const long length = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        if (length < 20) {
            std::fclose(f);
            return false;
        }
        bytes_.reset(new unsigned char[static_cast<size_t>(length)]);
        const bool read = std::fread(bytes_.get(), 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
        std::fclose(f);
        if (!read) return false;
        const unsigned char* at = bytes_.get() + LoadU32(bytes_.get() + 8);
        const uint32_t count = LoadU32(at);
        at += 4;
        entries_.resize(count);
        size_t size = 16;
        while (size < count + count / 2) size *= 2;
        slots_.assign(size, Slot{0, -1});
        for (uint32_t i = 0; i < count; ++i) {
            PakEntry& e = entries_[i];
            e.name = reinterpret_cast<char*>(const_cast<unsigned char*>(at));
            at += std::strlen(e.name) + 1;
            e.offset = LoadU32(at);
            e.size = LoadU32(at + 4);
            e.mtime = LoadU32(at + 8);
            e.attrib = LoadU32(at + 12);
            at += 16;
            const size_t hash = Hash(e.name);
            Slot& slot = slots_[Probe(e.name, hash)];
            if (slot.entry < 0) slot = {hash, static_cast<int32_t>(i)};
        }
        return true;
    }
    int32_t Find(const char* name) const { return slots_[Probe(name, Hash(name))].entry; }

private:
    struct Slot {
        size_t hash;
        int32_t entry;
    };
    static size_t Hash(const char* name) {
        char lower[512];
        size_t n = 0;
        for (; name[n] != 0 && n < sizeof lower; ++n)
            lower[n] = name[n] >= 'A' && name[n] <= 'Z' ? static_cast<char>(name[n] - 'A' + 'a') : name[n];
        return std::hash<std::string_view>{}(std::string_view(lower, n));
    }
    size_t Probe(const char* name, size_t hash) const {
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.entry < 0 || (slot.hash == hash && strcasecmp(entries_[slot.entry].name, name) == 0)) return at;
        }
    }
    std::unique_ptr<unsigned char[]> bytes_;
    std::vector<PakEntry> entries_;
    std::vector<Slot> slots_;
};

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
        ReferencePak pak;
        benchmark::DoNotOptimize(pak.Open(path.c_str()));
    }
}

// The reference's lookup on the same queries.
void BM_ReferenceLookup(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ReferencePak pak;
    if (!pak.Open(PakFile(count).c_str())) {
        state.SkipWithError("pak could not be read");
        return;
    }
    std::vector<std::string> queries = Queries(count);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pak.Find(queries[next].c_str()));
        next = next + 1 == queries.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SetResourceBase)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneReadReference)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Lookup<FindPakEntryIndex>)->Name("BM_IndexLookup")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ReferenceLookup)->Arg(10)->Arg(1000)->Arg(100000);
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
