// Resource paks: the on-disk format's reader and its builder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

inline constexpr unsigned char kPakMagic[8] = {'P', 'A', 'K', 0, 'V', '1', '0', 0};

struct PakEntry {
    char* name = nullptr;   // stored path; the text belongs to the record the entry came from
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t mtime = 0;
    uint32_t attrib = 0;
};

// The members' names for lookup ignoring ASCII case: open addressing with linear probing
// over a power-of-two table at most two thirds full. A slot holds the hash of a member's
// lower-cased name and the index of the first member of that name (-1: empty).
struct PakNameIndex {
    struct Slot {
        uint32_t hash;
        int32_t entry;
    };
    std::vector<Slot> slots;
};

struct PakRecord {
    char* path = nullptr;         // file name of the pak, owned
    uint32_t length = 0;          // file length (reader) or running write position (builder)
    PakEntry* entries = nullptr;  // the directory in file order: entry_store's first count entries
    int32_t count = 0;
    FILE* file = nullptr;         // open while the pak is open
    uint32_t dir_offset = 0;
    // The name index (built by OpenPak).
    std::unique_ptr<PakNameIndex> index;
    // The owned storage behind entries and their names: the reader's names lie in its one
    // block of directory bytes, the builder's in one block per name.
    std::vector<PakEntry> entry_store;
    std::vector<std::unique_ptr<char[]>> name_text;
    // Builder: a directory of the tree could not be listed; the pak is not written.
    bool walk_failed = false;
    // Builder: entries of the tree skipped as not regular files (FIFOs, sockets, devices).
    int32_t skipped = 0;
};

// The single open resource pak of the process.
extern PakRecord main_pak;

bool OpenPak(PakRecord& pak, const char* file_name);
// OpenPak that also says why a pak was refused (for tools); reason may be null.
bool OpenPakChecked(PakRecord& pak, const char* file_name, char* reason, size_t reason_bytes);
void ClosePak(PakRecord& pak);
// Stream on the whole pak file positioned at the member, or null; fills entry_out.
FILE* FindPakMember(PakRecord& pak, PakEntry& entry_out, const char* name, const char* mode);
// The index of the first member whose name equals name ignoring ASCII case, or -1.
int32_t FindPakEntryIndex(const PakRecord& pak, const char* name);
// Reference: the same lookup as a scan in directory order.
int32_t ScanPakEntryIndex(const PakRecord& pak, const char* name);

// Builder.
void BuildPak(const char* directory);
bool BeginPak(PakRecord& pak, const char* directory);
void AddDirectory(PakRecord& pak, const char* directory);
void AddEntry(PakRecord& pak, const PakEntry& entry_template);
bool WritePak(PakRecord& pak);
// Copies one member; 0 (with an ERROR line naming the reason) when it cannot be read.
uint32_t AppendMember(FILE* out, const char* member_path);
