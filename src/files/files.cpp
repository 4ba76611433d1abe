// The resource base, path resolution and the five file services of the table:
// names resolve against the base and are served from the open resource pak first,
// then from the file system. Also the whole-file helpers of the loaders: ReadResource,
// and ReadPakMember and ResourceExists for a path already resolved.
#include "files/files.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "files/pak.h"
#include "sys/fs.h"

int32_t open_file_count = 0;

namespace {

struct FilesState {
    char resource_base[kResourceBaseMax + 1] = {};   // empty, or ends with '/' and has no '\'
    char resolved_path[kResolvedPathBytes] = {};      // the last result of ResolvePath
};
FilesState files;

// Length of an open stream (seek to the end, take the position, back to the start); -1 on failure.
long MeasureStream(FILE* stream) {
    if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
    long length = std::ftell(stream);
    if (std::fseek(stream, 0, SEEK_SET) != 0) return -1;
    return length;
}

bool IsReadMode(const char* mode) {
    return mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

// The platform's stream open refuses directories; fopen on Linux does not, and opening a
// FIFO for writing blocks until a reader comes: only regular files (or nothing) are opened.
bool WritableInPlace(const char* path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

// Reads size bytes from stream into a new malloc'ed buffer (one byte more, so a
// zero-length read still returns a buffer); null when the bytes are not there.
unsigned char* ReadAll(FILE* stream, size_t size) {
    auto* buffer = static_cast<unsigned char*>(std::malloc(size + 1));
    if (buffer == nullptr) return nullptr;
    if (size > 0 && std::fread(buffer, size, 1, stream) != 1) {
        std::free(buffer);
        return nullptr;
    }
    buffer[size] = 0;
    return buffer;
}

}  // namespace

const char* ResolvePath(const char* name) {
    if (name == nullptr) return nullptr;
    int written = std::snprintf(files.resolved_path, sizeof files.resolved_path, "%s%s",
                                files.resource_base, name);
    if (written < 0 || written >= kResolvedPathBytes) {
        // Cutting would name another file; the caller sees "not found".
        Log("ERROR: path of %d characters refused (limit %d): '%.60s...'\n", written,
            kResolvedPathBytes - 1, name);
        files.resolved_path[0] = 0;
        return nullptr;
    }
    return files.resolved_path;
}

void ResetFiles() {
    ClosePak(main_pak);
    files = FilesState{};
    open_file_count = 0;
}

extern "C" {

void SetResourceBase(int32_t index, const char* path) {
    if (path == nullptr) path = "";
    size_t length = std::strlen(path);
    size_t needed = length + ((length == 0 || (path[length - 1] != '/' && path[length - 1] != '\\')) ? 1 : 0);
    if (needed > static_cast<size_t>(kResourceBaseMax)) {
        // A cut base would point at another directory: keep the current base and pak.
        Log("ERROR: resource base #%d refused: %zu characters, limit %d\n", index, needed,
            kResourceBaseMax);
        return;
    }

    ClosePak(main_pak);

    char* base = files.resource_base;
    std::memmove(base, path, length);   // path may be GetResourceBase() itself
    base[length] = 0;
    for (size_t i = 0; i < length; ++i)
        if (base[i] == '\\') base[i] = '/';
    // Deliberate: docs/deliberate-behaviours.md#empty-resource-base
    if (length == 0 || base[length - 1] != '/') {
        base[length] = '/';
        base[length + 1] = 0;
        ++length;
    }
    Log("Resource base #%d set to '%s'\n", index, base);

    char pak_name[kResourceBaseMax + 8];
    std::snprintf(pak_name, sizeof pak_name, "%.*s.pak", static_cast<int>(length - 1), base);
    if (OpenPak(main_pak, pak_name))
        Log("Resource pak '%s' found.\n", pak_name);
    else
        Log("Resource pak '%s' not available.\n", pak_name);
}

const char* GetResourceBase(void) {
    return files.resource_base;
}

FILE* OpenFile(const char* name, const char* mode, int32_t* size_out) {
    const char* resolved = ResolvePath(name);
    if (resolved == nullptr) return nullptr;

    if (main_pak.file != nullptr) {
        // Deliberate: docs/deliberate-behaviours.md#pak-member-mode
        // Deliberate: docs/deliberate-behaviours.md#pak-members-binary
        // A pak member is always read as "rb", whatever mode the caller gave.
        PakEntry entry;
        FILE* stream = FindPakMember(main_pak, entry, resolved, "rb");
        if (stream != nullptr) {
            ++open_file_count;
            if (size_out != nullptr) *size_out = static_cast<int32_t>(entry.size);
            return stream;
        }
    }

    if (mode == nullptr || mode[0] == 0) return nullptr;
    FILE* stream = nullptr;
    if (IsReadMode(mode)) {
        // Never blocks: FIFOs, devices and directories are refused before reading.
        std::string reason;
        stream = SysOpenInputFile(resolved, mode, kNoSizeLimit, nullptr, &reason);
        if (stream == nullptr && !SysPathIsMissing(resolved))
            Log("WARNING: OpenFile '%s' refused: %s\n", resolved, reason.c_str());
    } else if (WritableInPlace(resolved)) {
        stream = std::fopen(resolved, mode);
    } else {
        Log("WARNING: OpenFile '%s' refused: not a regular file\n", resolved);
    }
    if (stream == nullptr) return nullptr;
    ++open_file_count;
    if (size_out != nullptr) *size_out = static_cast<int32_t>(MeasureStream(stream));
    return stream;
}

void CloseFile(FILE* stream) {
    if (stream == nullptr) return;
    // Deliberate: docs/deliberate-behaviours.md#closefile-below-zero
    if (open_file_count <= 0) Log("WARNING: CloseFile closing too many file handles!\n");
    --open_file_count;
    std::fclose(stream);
}

int32_t ReadChar(FILE* stream) {
    if (stream == nullptr) return -1;
    int c = std::fgetc(stream);
    return c == EOF ? -1 : c;
}

int32_t SeekFile(FILE* stream, int32_t offset, int32_t origin) {
    if (stream == nullptr) return -1;
    int whence;
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return -1;
    }
    return std::fseek(stream, offset, whence) == 0 ? 0 : -1;
}

int32_t ReadBlock(void* buffer, int32_t size, FILE* stream) {
    if (stream == nullptr || buffer == nullptr || size <= 0) return 0;
    return std::fread(buffer, static_cast<size_t>(size), 1, stream) == 1 ? 1 : 0;
}

}  // extern "C"

bool ReadPakMember(const char* resolved, unsigned char*& data, int32_t& size_out) {
    data = nullptr;
    if (main_pak.file == nullptr || resolved == nullptr) return false;
    PakEntry entry;
    FILE* stream = FindPakMember(main_pak, entry, resolved, "rb");
    if (stream == nullptr) return false;
    data = ReadAll(stream, entry.size);
    std::fclose(stream);
    size_out = static_cast<int32_t>(entry.size);
    return true;
}

bool ResourceExists(const char* resolved) {
    if (main_pak.file != nullptr) {
        PakEntry entry;
        if (FILE* stream = FindPakMember(main_pak, entry, resolved, "rb")) {
            std::fclose(stream);
            return true;
        }
    }
    FILE* stream = SysOpenInputFile(resolved, "rb", kNoSizeLimit, nullptr, nullptr);
    if (stream == nullptr) return false;
    std::fclose(stream);
    return true;
}

unsigned char* ReadResource(const char* name, int32_t* size_out, std::string* refusal) {
    if (refusal != nullptr) refusal->clear();
    const char* resolved = ResolvePath(name);
    if (resolved == nullptr) return nullptr;

    unsigned char* member = nullptr;
    int32_t member_size = 0;
    if (ReadPakMember(resolved, member, member_size)) {
        // A member that cannot be read is not looked for on disk.
        if (member != nullptr && size_out != nullptr) *size_out = member_size;
        return member;
    }

    std::string reason;
    int64_t length = 0;
    FILE* stream = SysOpenInputFile(resolved, "rb", kMaxResourceFileBytes, &length, &reason);
    if (stream == nullptr) {
        if (refusal != nullptr && !SysPathIsMissing(resolved)) *refusal = reason;
        return nullptr;
    }
    unsigned char* data = ReadAll(stream, static_cast<size_t>(length));
    std::fclose(stream);
    if (data != nullptr && size_out != nullptr) *size_out = static_cast<int32_t>(length);
    return data;
}
