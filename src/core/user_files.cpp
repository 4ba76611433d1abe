// UserFiles: every name is checked before it becomes a path, the folder is made on
// first use from the module's name, and writes go through the OS layer's atomic
// replacement so that a crash mid-save leaves the old save whole.
#include "core/user_files.h"

#include <climits>
#include <cstring>

#include "core/host.h"
#include "core/log.h"
#include "sys/user_data.h"

namespace {

struct UserFilesState {
    std::string folder;  // with a trailing '/', empty until first use
    bool failed = false; // the folder could not be made: not tried again
};
UserFilesState user_files;

const char* Folder() {
    if (!user_files.folder.empty()) return user_files.folder.c_str();
    if (user_files.failed) return nullptr;
    const std::string home = SysUserDataHome();
    if (home.empty()) {
        Log("ERROR: user files: no home folder is known\n");
        user_files.failed = true;
        return nullptr;
    }
    const std::string folder = home + "/quola/" + SafeGameFolderName(host.prog ? host.prog->name : nullptr);
    std::string error;
    if (!SysCreateDirectories(folder, error)) {
        Log("ERROR: user files: cannot create '%s': %s\n", folder.c_str(), error.c_str());
        user_files.failed = true;
        return nullptr;
    }
    user_files.folder = folder + "/";
    return user_files.folder.c_str();
}

// The full path of a checked name; false (logged) when the name or the folder fails.
bool PathOf(const char* name, const char* what, std::string& path) {
    if (!IsSafeUserFileName(name)) {
        Log("ERROR: user files: %s refused: the name '%s' is not a plain relative name\n", what,
            name ? name : "(null)");
        return false;
    }
    const char* folder = Folder();
    if (!folder) return false;
    path = std::string(folder) + name;
    return true;
}

// Creates the sub-folders a name has ("slots/2.sav" needs "slots/").
bool MakeParents(const std::string& path, std::string& error) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash + 1 <= user_files.folder.size()) return true;
    return SysCreateDirectories(path.substr(0, slash), error);
}

const char* GetUserDirectory() { return Folder(); }

FILE* OpenUserFile(const char* name, int32_t* size_out) {
    if (size_out) *size_out = 0;   // also when nothing is opened
    std::string path, error;
    if (!PathOf(name, "open", path)) return nullptr;
    int64_t size = 0;
    FILE* f = SysOpenRegularFile(path, &size, error);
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
    std::string path, error;
    if (!PathOf(name, "read", path)) return -1;
    int64_t size = 0;
    FILE* f = SysOpenRegularFile(path, &size, error);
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
    std::string path, error;
    if (!PathOf(name, "write", path)) return 0;
    if (size < 0 || (size > 0 && !data)) {
        Log("ERROR: user files: '%s' not written: no data\n", name);
        return 0;
    }
    if (!MakeParents(path, error) || !SysWriteFileAtomic(path, data, static_cast<size_t>(size), error)) {
        Log("ERROR: user files: '%s' not written (the old file stays): %s\n", name, error.c_str());
        return 0;
    }
    return 1;
}

uint8_t RenameUserFile(const char* from, const char* to) {
    std::string from_path, to_path, error;
    if (!PathOf(from, "rename", from_path) || !PathOf(to, "rename", to_path)) return 0;
    if (!MakeParents(to_path, error) || !SysRenamePath(from_path, to_path, error)) {
        Log("ERROR: user files: '%s' not renamed to '%s': %s\n", from, to, error.c_str());
        return 0;
    }
    return 1;
}

uint8_t DeleteUserFile(const char* name) {
    std::string path, error;
    if (!PathOf(name, "delete", path)) return 0;
    if (!SysRemoveFile(path, error)) {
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

std::string SafeGameFolderName(const char* game_name) {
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
