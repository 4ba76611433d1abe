// The pak reader: opening and checking a resource pak, the index of its member
// names, and the lookup of a member as a stream on the pak file.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/log.h"
#include "base/printf_check.h"
#include "files/pak.h"
#include "sys/fs.h"

PakRecord main_pak;

namespace {

// The smallest directory entry: an empty name's zero byte and four words.
constexpr uint32_t kMinEntryBytes = 17;
// Longest stored name a reader keeps; of a longer one 511 bytes are consumed and the
// next field is read from inside the name.
constexpr int kNameReadMax = 510;

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    return *a == *b;
}

// Eight bytes with the ASCII capitals among them lower-cased (a byte of 0x41..0x5A gains
// 0x20; bytes of 0x80 and above are left as they are).
uint64_t LowerAsciiWord(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const uint64_t low7 = x & ~kHigh;
    const uint64_t at_least_a = low7 + kOnes * (0x80 - 'A');
    const uint64_t above_z = low7 + kOnes * (0x80 - 'Z' - 1);
    const uint64_t capital = at_least_a & ~above_z & ~x & kHigh;
    return x | capital >> 2;
}

// The hash of a name's lower-cased bytes, eight at a time.
uint32_t NameHash(const char* name, size_t length) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t h = length * kMultiplier;
    for (; length >= 8; name += 8, length -= 8) {
        uint64_t word;
        std::memcpy(&word, name, 8);
        h = (h ^ LowerAsciiWord(word)) * kMultiplier;
        h ^= h >> 29;
    }
    if (length > 0) {
        uint64_t word = 0;
        std::memcpy(&word, name, length);
        h = (h ^ LowerAsciiWord(word)) * kMultiplier;
    }
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

// Whether two names of length bytes each are equal ignoring ASCII case, eight bytes at a
// time.
bool SameLengthEqualIgnoringAsciiCase(const char* a, const char* b, size_t length) {
    for (; length >= 8; a += 8, b += 8, length -= 8) {
        uint64_t wa, wb;
        std::memcpy(&wa, a, 8);
        std::memcpy(&wb, b, 8);
        if (LowerAsciiWord(wa) != LowerAsciiWord(wb)) return false;
    }
    uint64_t wa = 0, wb = 0;
    std::memcpy(&wa, a, length);
    std::memcpy(&wb, b, length);
    return LowerAsciiWord(wa) == LowerAsciiWord(wb);
}

// Where name (of length bytes) is in the index: the slot holding its first member, or the
// empty slot where the probe ended.
size_t FindSlot(const std::vector<PakNameIndex::Slot>& slots, const PakEntry* entries, const char* name,
                size_t length, uint32_t hash) {
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const PakNameIndex::Slot& slot = slots[at];
        if (slot.entry < 0) return at;
        if (slot.hash != hash) continue;
        const char* stored = entries[slot.entry].name;
        if (std::strlen(stored) == length && SameLengthEqualIgnoringAsciiCase(stored, name, length)) return at;
    }
}

bool ReadU32(FILE* stream, uint32_t& out) {
    unsigned char b[4];
    if (std::fread(b, 4, 1, stream) != 1) return false;
    out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
          static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

// The directory's bytes, read in one piece, and a cursor over them.
struct DirectoryBytes {
    unsigned char* at;
    unsigned char* end;

    bool ReadU32(uint32_t& out) {
        if (end - at < 4) return false;
        out = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
        at += 4;
        return true;
    }

    // Bytes up to and including a zero byte, at most kNameReadMax + 1 of them; a longer
    // name keeps its first kNameReadMax bytes. The name is left in place, ended by a zero
    // byte (over the last consumed byte of a longer one). Null when the bytes end inside
    // the name.
    char* ReadEntryName() {
        const size_t window = std::min<size_t>(static_cast<size_t>(end - at), kNameReadMax + 1);
        auto* zero = static_cast<unsigned char*>(std::memchr(at, 0, window));
        if (zero == nullptr && window < kNameReadMax + 1) return nullptr;
        const size_t consumed = zero != nullptr ? static_cast<size_t>(zero - at) + 1 : window;
        const size_t length = std::min<size_t>(zero != nullptr ? consumed - 1 : consumed, kNameReadMax);
        char* name = reinterpret_cast<char*>(at);
        name[length] = 0;
        at += consumed;
        return name;
    }
};

// The most bytes one entry can take: a cut name's 511 bytes and four words.
constexpr uint64_t kMaxEntryBytes = kNameReadMax + 1 + 16;

char* CopyText(const char* text) {
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

QUOLA_PRINTF_CHECK(3, 4)
bool Refuse(char* reason, size_t reason_bytes, const char* format, ...) {
    if (reason != nullptr && reason_bytes > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(reason, reason_bytes, format, args);
        va_end(args);
    }
    return false;
}

// The directory of an open pak, with every bound checked against the real length.
bool ReadDirectory(PakRecord& pak, char* reason, size_t reason_bytes) {
    FILE* file = pak.file;
    if (pak.dir_offset > pak.length - 4)
        return Refuse(reason, reason_bytes, "directory offset %u beyond the end (%u bytes)",
                      pak.dir_offset, pak.length);
    uint32_t raw_count = 0;
    if (std::fseek(file, static_cast<long>(pak.dir_offset), SEEK_SET) != 0 || !ReadU32(file, raw_count))
        return Refuse(reason, reason_bytes, "directory cannot be read");
    int32_t count = static_cast<int32_t>(raw_count);
    if (count <= 0) return true;   // an open pak with no members

    uint32_t remaining = pak.length - pak.dir_offset - 4;
    if (static_cast<uint32_t>(count) > remaining / kMinEntryBytes)
        return Refuse(reason, reason_bytes, "entry count %d cannot fit in the %u directory bytes",
                      count, remaining);
    try {
        pak.entry_store.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return Refuse(reason, reason_bytes, "no memory for %d entries", count);
    }
    pak.entries = pak.entry_store.data();

    // One read of the directory (a stream read per byte takes the stream's lock each
    // time once the process has a second thread); no more than count entries can use.
    // The entries' names stay in these bytes.
    const auto dir_bytes = static_cast<size_t>(std::min<uint64_t>(remaining, kMaxEntryBytes * static_cast<uint64_t>(count)));
    try {
        pak.name_text.emplace_back(new char[dir_bytes > 0 ? dir_bytes : 1]);
    } catch (const std::bad_alloc&) {
        return Refuse(reason, reason_bytes, "no memory for %zu directory bytes", dir_bytes);
    }
    auto* bytes = reinterpret_cast<unsigned char*>(pak.name_text.back().get());
    if (std::fread(bytes, 1, dir_bytes, file) != dir_bytes)
        return Refuse(reason, reason_bytes, "directory cannot be read");
    DirectoryBytes in{bytes, bytes + dir_bytes};

    for (int32_t i = 0; i < count; ++i) {
        char* name = in.ReadEntryName();
        if (name == nullptr)
            return Refuse(reason, reason_bytes, "entry %d: name not terminated before the end", i);
        PakEntry& entry = pak.entries[i];
        entry.name = name;
        if (!in.ReadU32(entry.offset) || !in.ReadU32(entry.size) || !in.ReadU32(entry.mtime) ||
            !in.ReadU32(entry.attrib))
            return Refuse(reason, reason_bytes, "entry %d ('%s') truncated", i, name);
        if (static_cast<uint64_t>(entry.offset) + entry.size > pak.length)
            return Refuse(reason, reason_bytes, "entry %d ('%s') at %u size %u lies beyond the end", i,
                          name, entry.offset, entry.size);
    }
    pak.count = count;
    return true;
}

bool BuildIndex(PakRecord& pak) {
    size_t size = 16;
    while (size < static_cast<size_t>(pak.count) + static_cast<size_t>(pak.count) / 2) size *= 2;
    try {
        pak.index = std::make_unique<PakNameIndex>();
        pak.index->slots.assign(size, PakNameIndex::Slot{0, -1});
    } catch (const std::bad_alloc&) {
        pak.index.reset();
        return false;
    }
    std::vector<PakNameIndex::Slot>& slots = pak.index->slots;
    for (int32_t i = 0; i < pak.count; ++i) {
        const char* name = pak.entries[i].name;
        const size_t length = std::strlen(name);
        const uint32_t hash = NameHash(name, length);
        PakNameIndex::Slot& slot = slots[FindSlot(slots, pak.entries, name, length, hash)];
        if (slot.entry < 0) slot = {hash, i};   // keeps the first of equal names
    }
    return true;
}

}  // namespace

bool OpenPakChecked(PakRecord& pak, const char* file_name, char* reason, size_t reason_bytes) {
    ClosePak(pak);
    if (reason != nullptr && reason_bytes > 0) reason[0] = 0;
    if (file_name == nullptr) return Refuse(reason, reason_bytes, "no file name");
    // Never blocks on a FIFO or device standing where the pak is looked for.
    std::string why;
    FILE* file = SysOpenInputFile(file_name, "rb", kNoSizeLimit, nullptr, &why);
    if (file == nullptr) return Refuse(reason, reason_bytes, "cannot be opened: %s", why.c_str());
    pak.file = file;
    pak.path = CopyText(file_name);
    if (pak.path == nullptr) {
        ClosePak(pak);
        return Refuse(reason, reason_bytes, "no memory");
    }

    bool ok = true;
    unsigned char magic[8];
    uint32_t declared_length = 0;
    long actual_length = -1;
    if (std::fread(magic, 8, 1, file) != 1 || std::memcmp(magic, kPakMagic, 8) != 0) {
        ok = Refuse(reason, reason_bytes, "wrong magic");
    } else if (!ReadU32(file, pak.dir_offset) || !ReadU32(file, declared_length)) {
        ok = Refuse(reason, reason_bytes, "header truncated");
    } else if (std::fseek(file, 0, SEEK_END) != 0 || (actual_length = std::ftell(file)) < 0 ||
               static_cast<unsigned long>(actual_length) > UINT32_MAX) {
        ok = Refuse(reason, reason_bytes, "file length cannot be taken or exceeds 4 GB");
    } else {
        pak.length = static_cast<uint32_t>(actual_length);
        if (declared_length != pak.length)
            ok = Refuse(reason, reason_bytes, "declared length %u, file has %u bytes", declared_length,
                        pak.length);
        else
            ok = ReadDirectory(pak, reason, reason_bytes);
    }
    if (ok && !BuildIndex(pak)) ok = Refuse(reason, reason_bytes, "no memory for the index");
    if (!ok) ClosePak(pak);
    return ok;
}

bool OpenPak(PakRecord& pak, const char* file_name) {
    return OpenPakChecked(pak, file_name, nullptr, 0);
}

void ClosePak(PakRecord& pak) {
    if (pak.file != nullptr) std::fclose(pak.file);
    std::free(pak.path);
    pak = PakRecord{};
}

int32_t ScanPakEntryIndex(const PakRecord& pak, const char* name) {
    if (name == nullptr || pak.entries == nullptr) return -1;
    for (int32_t i = 0; i < pak.count; ++i)
        if (EqualIgnoringAsciiCase(pak.entries[i].name, name)) return i;
    return -1;
}

int32_t FindPakEntryIndex(const PakRecord& pak, const char* name) {
    if (name == nullptr) return -1;
    if (pak.index == nullptr) return ScanPakEntryIndex(pak, name);   // a builder's record
    // Deliberate: docs/deliberate-behaviours.md#pak-names-case
    const std::vector<PakNameIndex::Slot>& slots = pak.index->slots;
    const size_t length = std::strlen(name);
    return slots[FindSlot(slots, pak.entries, name, length, NameHash(name, length))].entry;
}

FILE* FindPakMember(PakRecord& pak, PakEntry& entry_out, const char* name, const char* mode) {
    if (mode == nullptr || (!EqualIgnoringAsciiCase(mode, "rb") && !EqualIgnoringAsciiCase(mode, "rt")))
        return nullptr;
    // Text and binary modes read the same bytes here, so every stream opens as "rb".
    if (pak.file == nullptr) {
        if (pak.path == nullptr) return nullptr;
        pak.file = std::fopen(pak.path, "rb");
        if (pak.file == nullptr) return nullptr;
    }
    int32_t index = FindPakEntryIndex(pak, name);
    if (index < 0) return nullptr;
    const PakEntry& entry = pak.entries[index];
    entry_out = entry;   // the name stays the pak's own text

    // Deliberate: docs/deliberate-behaviours.md#pak-member-stream
    // The stream is on the whole pak file, not limited to the member;
    // reads run on into the following bytes and seeks are pak positions.
    // On the file the directory was read from, never again by its name: a pak replaced
    // on disk since must not be read at this directory's offsets.
    std::string reason;
    FILE* stream = SysReopenInputFile(pak.file, &reason);
    if (stream == nullptr) {
        Log("ERROR: pak member '%s' cannot be opened: the pak cannot be opened again (%s)\n", name, reason.c_str());
        return nullptr;
    }
    if (std::fseek(stream, static_cast<long>(entry.offset), SEEK_SET) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}
