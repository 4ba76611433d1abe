// The pak builder: collects a directory tree depth first in listing order and
// writes it as one pak, through a temporary file that replaces the target only
// once every byte was written. A member or directory that cannot be read fails the
// build; FIFOs, sockets and devices in the tree are skipped.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/log.h"
#include "files/pak.h"
#include "sys/fs.h"
#include "sys/output_file.h"

namespace {

constexpr size_t kCopyChunk = 65536;
// Readers keep names of up to this many bytes; a longer one would misread the directory.
constexpr size_t kStoredNameMax = 510;
constexpr uint32_t kHeaderBytes = 16;

bool WriteU32(FILE* out, uint32_t value) {
    unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return std::fwrite(b, 4, 1, out) == 1;
}

char* CopyText(const char* text) {
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

// Names the reader could not read back make the whole build fail rather than a bad pak.
bool NamesFit(const PakRecord& pak) {
    for (int32_t i = 0; i < pak.count; ++i) {
        size_t length = std::strlen(pak.entries[i].name);
        if (length > kStoredNameMax) {
            Log("ERROR: member name of %zu bytes is longer than %zu: '%.60s...'\n", length, kStoredNameMax,
                pak.entries[i].name);
            return false;
        }
    }
    return true;
}

// Copies one member into out; false (with an ERROR line) when the member cannot be
// opened or read. A refused or unreadable member fails the whole build.
bool CopyMember(FILE* out, const char* member_path, uint32_t& copied) {
    copied = 0;
    Log("Appending '%s'..\n", member_path);
    std::string reason;
    int64_t measured = 0;
    // Never blocks: a FIFO or device that took the place of a listed file is refused.
    FILE* in = SysOpenInputFile(member_path, "rb", kNoSizeLimit, &measured, &reason);
    if (in == nullptr) {
        Log("ERROR: member '%s' cannot be read: %s\n", member_path, reason.c_str());
        return false;
    }
    // Copies at most the measured length and returns what it copied, so a file that
    // changes while it is read cannot shift the offsets of the directory.
    uint64_t remaining = std::min<uint64_t>(static_cast<uint64_t>(measured), UINT32_MAX);
    auto buffer = std::make_unique<unsigned char[]>(kCopyChunk);
    Log("[");
    for (;;) {
        Log(".");
        size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, remaining));
        size_t got = want > 0 ? std::fread(buffer.get(), 1, want, in) : 0;
        if (got == 0) break;
        if (std::fwrite(buffer.get(), 1, got, out) != got) break;   // WritePak sees the stream error
        copied += static_cast<uint32_t>(got);
        remaining -= got;
    }
    Log("]\n");
    const bool read_failed = std::ferror(in) != 0;
    const int errnum = SysStreamErrno(in);
    std::fclose(in);
    if (read_failed) {
        Log("ERROR: member '%s' cannot be read: %s\n", member_path, std::strerror(errnum));
        return false;
    }
    return true;
}

// Member data, then the directory; false on a write error, an unreadable member or a
// pak past 4 GB. *write_errno gets the reason of a write error (0 for the others).
bool WriteBody(PakRecord& pak, FILE* out, int* write_errno) {
    auto write_failed = [&] {
        *write_errno = SysStreamErrno(out);
        return false;
    };
    if (std::fwrite(kPakMagic, 8, 1, out) != 1 || !WriteU32(out, pak.dir_offset) || !WriteU32(out, pak.length))
        return write_failed();
    uint64_t length = kHeaderBytes;
    for (int32_t i = 0; i < pak.count; ++i) {
        PakEntry& entry = pak.entries[i];
        uint32_t n = 0;
        const bool copied = CopyMember(out, entry.name, n);
        if (std::ferror(out)) return write_failed();
        if (!copied) return false;
        entry.offset = static_cast<uint32_t>(length);
        entry.size = n;
        length += n;
        if (length > UINT32_MAX) {
            Log("ERROR: pak '%s' would exceed 4 GB\n", pak.path);
            return false;
        }
    }

    pak.dir_offset = static_cast<uint32_t>(length);
    if (!WriteU32(out, static_cast<uint32_t>(pak.count))) return write_failed();
    length += 4;
    for (int32_t i = 0; i < pak.count; ++i) {
        const PakEntry& entry = pak.entries[i];
        Log("%.10u %.10u '%s'\n", entry.offset, entry.size, entry.name);
        size_t name_bytes = std::strlen(entry.name) + 1;
        if (std::fwrite(entry.name, name_bytes, 1, out) != 1 || !WriteU32(out, entry.offset) ||
            !WriteU32(out, entry.size) || !WriteU32(out, entry.mtime) || !WriteU32(out, entry.attrib))
            return write_failed();
        length += name_bytes + 16;
        if (length > UINT32_MAX) {
            Log("ERROR: pak '%s' would exceed 4 GB\n", pak.path);
            return false;
        }
    }
    pak.length = static_cast<uint32_t>(length);
    if (std::fseek(out, 8, SEEK_SET) != 0 || !WriteU32(out, pak.dir_offset) || !WriteU32(out, pak.length) ||
        std::fflush(out) != 0 || std::ferror(out) != 0)
        return write_failed();
    return true;
}

// The tree below the directory the build started from: root_length is the length of
// that directory's path, so the dot rule looks only at the names inside the tree.
void AddTree(PakRecord& pak, const std::string& directory, size_t root_length) {
    // Skips "." and "..", and every directory whose name starts with a dot.
    if (directory.find("/.", root_length) != std::string::npos) return;
    Log("recursing '%s'..\n", directory.c_str());
    std::vector<DirEntry> listing;
    std::string reason;
    if (!SysListDirectory(directory.c_str(), listing, &reason)) {
        // A missing start directory gives the empty pak; any other unlistable directory
        // would silently drop members, so it fails the build.
        if (directory.size() == root_length && SysPathIsMissing(directory.c_str())) return;
        Log("ERROR: directory '%s' cannot be listed: %s\n", directory.c_str(), reason.c_str());
        pak.walk_failed = true;
        return;
    }
    for (const DirEntry& item : listing) {
        if (pak.walk_failed) return;   // the build fails: the ERROR line stays the last
        std::string path = directory + "/" + item.name;
        Log("'%s'\n", path.c_str());
        if (item.is_directory && item.is_link) {
            // A linked directory can lead back up the tree; its files are not packed.
            Log("> not entering linked directory '%s'\n", path.c_str());
        } else if (item.is_directory) {
            AddTree(pak, path, root_length);
        } else if (item.special != nullptr) {
            // Opening a FIFO or device could block or read for ever; it holds no game data.
            // Deliberate: docs/deliberate-behaviours.md#pak-builder-skips
            Log("WARNING: skipping '%s': not a regular file (%s)\n", path.c_str(), item.special);
            ++pak.skipped;
        } else {
            PakEntry entry_template;
            entry_template.name = path.data();
            entry_template.size = item.size;
            entry_template.mtime = item.mtime;
            entry_template.attrib = item.attrib;
            AddEntry(pak, entry_template);
        }
    }
}

}  // namespace

void BuildPak(const char* directory) {
    PakRecord pak;
    if (BeginPak(pak, directory)) WritePak(pak);
    ClosePak(pak);
}

bool BeginPak(PakRecord& pak, const char* directory) {
    ClosePak(pak);
    if (directory == nullptr) directory = "";
    std::string path = std::string(directory) + ".pak";
    pak.path = CopyText(path.c_str());
    AddDirectory(pak, directory);
    return !pak.walk_failed;
}

void AddDirectory(PakRecord& pak, const char* directory) {
    // The path leading to the tree is the caller's: a dot directory above it does not count.
    const std::string root(directory != nullptr ? directory : "");
    AddTree(pak, root, root.size());
}

void AddEntry(PakRecord& pak, const PakEntry& entry_template) {
    int32_t index = pak.count;
    const char* text = entry_template.name != nullptr ? entry_template.name : "";
    const size_t bytes = std::strlen(text) + 1;
    char* name = nullptr;
    try {
        pak.name_text.emplace_back(new char[bytes]);
        name = pak.name_text.back().get();
        pak.entry_store.push_back(entry_template);
    } catch (const std::bad_alloc&) {
        Log("ERROR: no memory for pak entry %d\n", index);
        return;
    }
    std::memcpy(name, text, bytes);
    pak.entries = pak.entry_store.data();
    pak.entries[index].name = name;
    Log("Adding %.4d '%s'..\n", index, name);
    pak.count = index + 1;
}

bool WritePak(PakRecord& pak) {
    if (pak.file != nullptr || pak.path == nullptr || pak.walk_failed) return false;
    // Written beside the target and renamed over it only when complete, so a failed
    // build never leaves a truncated pak where a good one stood. A temporary file left
    // by a killed build is replaced; a link standing there is removed, never followed.
    if (!NamesFit(pak)) return false;
    SysOutputFile out;
    std::string reason;
    if (!SysBeginOutputFile(out, pak.path, &reason)) {
        Log("ERROR: pak '%s' cannot be created: %s\n", out.temp.c_str(), reason.c_str());
        return false;
    }

    int write_errno = 0;
    const bool written = WriteBody(pak, out.stream, &write_errno);
    if (written) {
        Log("----------------\n");
        Log("Total %u bytes\n", pak.length);
    }
    if (SysCommitOutputFile(out, written, &reason)) return true;
    // The commit's reason is the failing step's own (the rename's on every platform,
    // never errno); a failed body gave its own reason (none when it stopped for a reason it logged).
    if (written)
        Log("ERROR: pak '%s' could not be written: %s\n", pak.path, reason.c_str());
    else if (write_errno != 0)
        Log("ERROR: pak '%s' could not be written: %s\n", pak.path, std::strerror(write_errno));
    else
        Log("ERROR: pak '%s' could not be written\n", pak.path);
    return false;
}

uint32_t AppendMember(FILE* out, const char* member_path) {
    uint32_t copied = 0;
    CopyMember(out, member_path, copied);
    return copied;
}
