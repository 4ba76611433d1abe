// UserFiles: every name is checked before it is used, the folder is made on first use
// from the module's exact name, every operation stays inside it (the OS layer follows no
// link below it), and writes go through the OS layer's atomic replacement so that a
// crash mid-save leaves the old save whole.
#include "core/user_files.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/host.h"
#include "base/log.h"
#include "sys/fs.h"
#include "sys/output_file.h"
#include "sys/user_data.h"

namespace {

// The exact game name a folder belongs to, kept in the folder itself (a name the game
// cannot use: names never start with a dot).
constexpr char kOwnerFile[] = ".game-name";
constexpr size_t kMaxMappedBytes = 200;  // room for the hash within a file name's 255 bytes

struct UserFilesState {
    std::string folder;  // with a trailing '/', empty until first use
    bool failed = false; // the folder could not be made: not tried again
};
UserFilesState user_files;

const char* GameName() { return host.prog ? host.prog->name : ""; }

// The exact game name recorded in folder, or "" when none is.
std::string OwnerOf(const std::string& folder) {
    std::string error;
    int64_t size = 0;
    FILE* f = SysOpenInputFileBeneath(folder.c_str(), kOwnerFile, kNoSizeLimit, &size, &error);
    if (!f) return {};
    char text[256] = "";
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    return std::string(text, n);
}

// Records the game that owns folder, once; a folder held by another exact name (two
// names whose hashes meet) is said so and still used.
void Claim(const std::string& folder, const char* name) {
    const std::string owner = OwnerOf(folder);
    if (owner == name) return;
    if (!owner.empty()) {
        Log("WARNING: user files: '%s' was made for the game '%s'\n", folder.c_str(),
            EscapeControlCharacters(owner.c_str()).c_str());
        return;
    }
    std::string error;
    if (!SysWriteFileAtomicBeneath(folder, kOwnerFile, name, std::strlen(name), &error))
        Log("WARNING: user files: the owner of '%s' not recorded: %s\n", folder.c_str(), error.c_str());
}

// The saves of the folder name earlier versions used move to the new one, once: only
// when the new folder does not exist yet, the old one is a folder of its own (no link),
// and no other game has claimed it. Nothing is merged or replaced.
void MoveLegacyFolder(const std::string& base, const char* name, const std::string& folder) {
    const std::string legacy = base + LegacyGameFolderName(name);
    if (legacy == folder || !SysPathIsMissing(folder.c_str()) || !SysIsRealDirectory(legacy)) return;
    const std::string owner = OwnerOf(legacy);
    if (!owner.empty() && owner != name) {
        Log("> user files: '%s' belongs to the game '%s': its saves stay there\n", LegacyGameFolderName(name).c_str(),
            EscapeControlCharacters(owner.c_str()).c_str());
        return;
    }
    std::string error;
    if (!SysMoveFolderNoReplace(legacy, folder, &error)) {
        Log("WARNING: user files: the saves in '%s' not moved to '%s': %s; they stay there\n", legacy.c_str(),
            folder.c_str(), error.c_str());
        return;
    }
    Log("> user files: saves moved from '%s' to '%s'\n", LegacyGameFolderName(name).c_str(),
        SafeGameFolderName(name).c_str());
}

const char* Folder() {
    if (!user_files.folder.empty()) return user_files.folder.c_str();
    if (user_files.failed) return nullptr;
    const std::string home = SysUserDataHome();
    if (home.empty()) {
        Log("ERROR: user files: no home folder is known\n");
        user_files.failed = true;
        return nullptr;
    }
    const std::string base = home + "/quola/";
    const char* name = GameName();
    const std::string folder = base + SafeGameFolderName(name);
    MoveLegacyFolder(base, name, folder);
    std::string error;
    if (!SysCreateDirectories(folder, &error)) {
        Log("ERROR: user files: cannot create '%s': %s\n", folder.c_str(), error.c_str());
        user_files.failed = true;
        return nullptr;
    }
    Claim(folder, name);
    user_files.folder = folder + "/";
    return user_files.folder.c_str();
}

// The folder (no trailing '/') for a checked name; false (logged) when the name or the
// folder fails. The operations below never leave it: links inside are not followed.
bool CheckName(const char* name, const char* what, std::string& root) {
    if (!IsSafeUserFileName(name)) {
        Log("ERROR: user files: %s refused: the name '%s' is not a plain relative name\n", what,
            name ? EscapeControlCharacters(name).c_str() : "(null)");
        return false;
    }
    const char* folder = Folder();
    if (!folder) return false;
    root.assign(folder, std::strlen(folder) - 1);
    return true;
}

const char* GetUserDirectory() { return Folder(); }

FILE* OpenUserFile(const char* name, int32_t* size_out) {
    if (size_out) *size_out = 0;   // also when nothing is opened
    std::string root, error;
    if (!CheckName(name, "open", root)) return nullptr;
    int64_t size = 0;
    FILE* f = SysOpenInputFileBeneath(root.c_str(), name, kNoSizeLimit, &size, &error);
    if (!f) {
        Log("user files: '%s' not opened: %s\n", name, error.c_str());
        return nullptr;
    }
    if (size_out) *size_out = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    return f;
}

void CloseUserFile(FILE* stream) {
    if (stream) std::fclose(stream);
}

int32_t ReadUserFile(const char* name, void* buffer, int32_t capacity) {
    std::string root, error;
    if (!CheckName(name, "read", root)) return -1;
    int64_t size = 0;
    FILE* f = SysOpenInputFileBeneath(root.c_str(), name, kNoSizeLimit, &size, &error);
    if (!f) {
        Log("user files: '%s' not read: %s\n", name, error.c_str());
        return -1;
    }
    if (size > INT32_MAX) {
        std::fclose(f);
        Log("ERROR: user files: '%s' is larger than 2 GiB\n", name);
        return -1;
    }
    const int32_t bytes = static_cast<int32_t>(size);
    if (bytes <= capacity && bytes > 0) {
        if (!buffer || std::fread(buffer, 1, static_cast<size_t>(bytes), f) != static_cast<size_t>(bytes)) {
            std::fclose(f);
            Log("ERROR: user files: '%s' could not be read whole\n", name);
            return -1;
        }
    }
    std::fclose(f);
    return bytes;
}

uint8_t WriteUserFile(const char* name, const void* data, int32_t size) {
    std::string root, error;
    if (!CheckName(name, "write", root)) return 0;
    if (size < 0 || (size > 0 && !data)) {
        Log("ERROR: user files: '%s' not written: no data\n", name);
        return 0;
    }
    if (!SysWriteFileAtomicBeneath(root, name, data, static_cast<size_t>(size), &error)) {
        Log("ERROR: user files: '%s' not written (the old file stays): %s\n", name, error.c_str());
        return 0;
    }
    return 1;
}

uint8_t RenameUserFile(const char* from, const char* to) {
    std::string root, error;
    if (!CheckName(from, "rename", root) || !CheckName(to, "rename", root)) return 0;
    if (!SysRenameBeneath(root.c_str(), from, to, &error)) {
        Log("ERROR: user files: '%s' not renamed to '%s': %s\n", from, to, error.c_str());
        return 0;
    }
    return 1;
}

uint8_t DeleteUserFile(const char* name) {
    std::string root, error;
    if (!CheckName(name, "delete", root)) return 0;
    if (!SysRemoveFileBeneath(root.c_str(), name, &error)) {
        Log("ERROR: user files: '%s' not removed: %s\n", name, error.c_str());
        return 0;
    }
    return 1;
}

UserFilesInterface user_files_interface = {
    QUOLA_USERFILES_VERSION, GetUserDirectory, OpenUserFile, CloseUserFile, ReadUserFile,
    WriteUserFile, RenameUserFile, DeleteUserFile,
};

}  // namespace

UserFilesInterface* GetUserFilesInterface() { return &user_files_interface; }

const char* UserFilesFolder() { return Folder(); }

std::string LegacyGameFolderName(const char* game_name) {
    std::string out;
    for (const char* p = game_name ? game_name : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        out.push_back(keep ? static_cast<char>(c) : '_');
    }
    while (!out.empty() && out[0] == '.') out[0] = '_';
    if (out.empty()) out = "game";
    return out;
}

std::string SafeGameFolderName(const char* game_name) {
    const char* name = game_name ? game_name : "";
    std::string out = LegacyGameFolderName(name);
    // A name kept byte for byte keeps its folder; '~' never appears in such a name, so
    // a folder with the hash cannot be another game's plain one.
    if (out == name) return out;
    uint32_t hash = 0x811c9dc5u;  // FNV-1a 32 of the exact name
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        hash ^= *p;
        hash *= 0x01000193u;
    }
    if (out.size() > kMaxMappedBytes) out.resize(kMaxMappedBytes);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "~%08x", hash);
    return out + suffix;
}

bool IsSafeUserFileName(const char* name) {
    if (!name || !*name || std::strlen(name) > 1024) return false;
    bool part_start = true;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
        if (c == '/') {
            if (part_start) return false;  // leading '/' or an empty part
            part_start = true;
            continue;
        }
        if (part_start && c == '.') return false;  // ".", "..", hidden and temporary files
        part_start = false;
    }
    return !part_start;  // no trailing '/'
}

void ResetUserFiles() { user_files = UserFilesState{}; }
