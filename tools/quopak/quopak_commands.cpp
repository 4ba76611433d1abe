// The quopak commands: build (the engine's own pak builder), list, extract (which
// keeps every member inside the destination) and verify (the reader's checks plus
// the layout the builder writes).
#include "quopak_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "files/pak.h"
#include "sys/fs.h"
#include "sys/output_file.h"

namespace {

constexpr const char* kUsage =
    "usage: quopak COMMAND ARGS\n"
    "  build DIR               pack the tree DIR into DIR.pak\n"
    "  list FILE.pak           offset, size, modification time and name of each member\n"
    "  extract FILE.pak [DEST] write the members under DEST (default: current directory)\n"
    "  verify FILE.pak         check a pak; exit status 0 when sound, 1 with the reason,\n"
    "                          3 when it is readable but suspect (warnings)\n"
    "quopak COMMAND --help shows the help of one command.\n";

struct CommandHelp {
    const char* name;
    const char* text;
};
constexpr CommandHelp kCommandHelp[] = {
    {"build",
     "usage: quopak build DIR\n"
     "Packs every file under DIR (depth first, in directory listing order; directories\n"
     "inside DIR whose names start with a dot are skipped) into DIR.pak. Members are\n"
     "stored as DIR/sub/name, so the pak serves the resource base DIR/. FIFOs, sockets\n"
     "and devices are skipped with a warning. A file or directory that cannot be read\n"
     "fails the build (exit status 1) and DIR.pak stays as it was.\n"},
    {"list",
     "usage: quopak list FILE.pak\n"
     "Prints offset, size, modification time (UTC) and stored name of every member.\n"},
    {"extract",
     "usage: quopak extract FILE.pak [DEST]\n"
     "Writes every member to DEST/stored-name, creating subdirectories. Members whose\n"
     "names are absolute or contain '..' are refused; the exit status is then 1. A file\n"
     "or link already at a member's place is replaced (a link is never written through);\n"
     "a directory, FIFO or device there, or a link on the way, refuses that member.\n"},
    {"verify",
     "usage: quopak verify FILE.pak\n"
     "Checks the magic, the length, the directory and every member's bounds. Prints one\n"
     "line and exits with 0 when the pak is sound, 1 when it is broken. Members whose\n"
     "data overlap and names stored twice (ignoring case) are legal but suspect: each\n"
     "gets a warning line and the exit status is 3.\n"},
};

bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// Opens a pak for the tool; prints the reason and returns false when refused.
bool OpenForTool(PakRecord& pak, const char* pak_path) {
    // On true the record is open and the caller has to close it; the reason buffer is only printed
    // on refusal.
    char reason[256];
    if (OpenPakChecked(pak, pak_path, reason, sizeof reason)) return true;
    std::fprintf(stderr, "quopak: %s: %s\n", pak_path, reason);
    return false;
}

// Both kinds count on every platform, because ExtractMember turns backslashes into slashes and the
// name check has to see the same components.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The WARNING and ERROR lines the engine logged during a build (as far as the console
// ring still holds them), oldest first.
void PrintLoggedProblems() {
    int current = ConsoleCurrentLine();
    for (int back = kConsoleLines - 1; back >= 1; --back) {
        const char* line = ConsoleRingLine((current - back + kConsoleLines) % kConsoleLines);
        if (std::strncmp(line, "ERROR:", 6) == 0 || std::strncmp(line, "WARNING:", 8) == 0)
            std::fprintf(stderr, "quopak: %s\n", EscapedName(line).c_str());
    }
}

// Copies size bytes; false on a short read (read_failed set) or write.
bool CopyBytes(FILE* in, FILE* out, uint32_t size, bool& read_failed) {
    std::vector<unsigned char> buffer(65536);
    while (size > 0) {
        size_t chunk = size < buffer.size() ? size : buffer.size();
        if (std::fread(buffer.data(), 1, chunk, in) != chunk) {
            read_failed = true;
            return false;
        }
        if (std::fwrite(buffer.data(), 1, chunk, out) != chunk) return false;
        size -= static_cast<uint32_t>(chunk);
    }
    return true;
}

// A stored name as a path below the destination: separators are '/' or '\\'; empty
// and "." components ("a//b", "./a") are dropped.
std::string MemberPath(const char* name) {
    std::string relative;
    std::string part;
    for (const char* p = name;; ++p) {
        if (*p != 0 && !IsSeparator(*p)) {
            part += *p;
            continue;
        }
        if (!part.empty() && part != ".") relative += (relative.empty() ? "" : "/") + part;
        part.clear();
        if (*p == 0) break;
    }
    return relative;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The member paths of a pak, in lower case (some file systems ignore case).
using MemberPaths = std::set<std::string>;

// Where a member is written before it takes its place: its path + ".tmp", or + ".N.tmp"
// when the pak holds a member of that name, whose extracted file must not be taken.
std::string TemporaryPath(const std::string& relative, const MemberPaths& members) {
    std::string candidate = relative + ".tmp";
    for (int n = 1; members.count(Lower(candidate)) != 0; ++n) candidate = relative + "." + std::to_string(n) + ".tmp";
    return candidate;
}

// Why nothing may be written over what stands at path (a directory, FIFO, device), or
// empty when a file or link there may be replaced, or nothing stands there.
std::string InTheWay(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
    switch (type) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::symlink: return "";
    case std::filesystem::file_type::directory: return "a directory stands there";
    case std::filesystem::file_type::fifo: return "a FIFO stands there";
    default: return error ? error.message() : "a special file stands there";
    }
}

// Writes one member to destination/name, creating the directories on the way; never
// through a link, never over a directory or device. The bytes go to a temporary file
// beside the member's place, which replaces what stood there only when complete: a
// full disk leaves the old file as it was.
bool ExtractMember(FILE* pak_file, const PakEntry& entry, const std::string& destination, const MemberPaths& members) {
    const std::string relative = MemberPath(entry.name);
    const std::string temp_relative = TemporaryPath(relative, members);
    const std::string shown = EscapedName(entry.name);
    std::string reason = InTheWay(destination + "/" + relative);
    SysOutputFile out;
    if (!reason.empty() || !SysBeginOutputFileBeneath(out, destination, relative, temp_relative, &reason)) {
        std::fprintf(stderr, "quopak: cannot create member '%s' under '%s': %s\n", shown.c_str(),
                     destination.c_str(), reason.c_str());
        return false;
    }
    bool read_failed = std::fseek(pak_file, static_cast<long>(entry.offset), SEEK_SET) != 0;
    const bool copied = !read_failed && CopyBytes(pak_file, out.stream, entry.size, read_failed);
    if (SysCommitOutputFile(out, copied, &reason)) return true;
    if (read_failed)
        std::fprintf(stderr, "quopak: reading member '%s' from the pak failed\n", shown.c_str());
    else
        std::fprintf(stderr, "quopak: writing member '%s' failed: %s\n", shown.c_str(), reason.c_str());
    return false;
}

// Warnings of a readable pak: members whose data overlap, names stored twice
// (ignoring ASCII case, as lookups do). Returns how many were printed.
int PrintSuspects(const PakRecord& pak, const char* pak_path) {
    int warnings = 0;
    std::vector<int32_t> order;
    for (int32_t i = 0; i < pak.count; ++i)
        if (pak.entries[i].size > 0) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return pak.entries[a].offset != pak.entries[b].offset ? pak.entries[a].offset < pak.entries[b].offset : a < b;
    });
    // Each member against the one reaching furthest among those that start before it.
    int32_t reach = -1;
    for (int32_t i : order) {
        const PakEntry& entry = pak.entries[i];
        if (reach >= 0) {
            const PakEntry& before = pak.entries[reach];
            if (static_cast<uint64_t>(before.offset) + before.size > entry.offset) {
                std::printf("%s: warning: members %d ('%s') and %d ('%s') share data\n", pak_path, reach,
                            EscapedName(before.name).c_str(), i, EscapedName(entry.name).c_str());
                ++warnings;
            }
        }
        if (reach < 0 || static_cast<uint64_t>(entry.offset) + entry.size >
                             static_cast<uint64_t>(pak.entries[reach].offset) + pak.entries[reach].size)
            reach = i;
    }
    std::map<std::string, int32_t> first_of;
    for (int32_t i = 0; i < pak.count; ++i) {
        auto [it, inserted] = first_of.emplace(Lower(pak.entries[i].name), i);
        if (!inserted) {
            std::printf("%s: warning: member %d ('%s') has the name of member %d; lookups find only the first\n",
                        pak_path, i, EscapedName(pak.entries[i].name).c_str(), it->second);
            ++warnings;
        }
    }
    return warnings;
}

}  // namespace

std::string EscapedName(const char* name) { return EscapeControlCharacters(name); }

bool IsSafeMemberName(const char* name, const char** why) {
    // Stays null while the name is acceptable; it provides both the return value and the text for
    // why, which is therefore set to null on success.
    const char* reason = nullptr;
    size_t length = std::strlen(name);
    if (length == 0) {
        reason = "empty name";
    } else if (IsSeparator(name[0]) || (length >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))) {
        // A drive letter is refused even without a slash after it, so "C:file" fails like
        // "C:/file".
        reason = "absolute path";
    } else if (IsSeparator(name[length - 1])) {
        reason = "names a directory";
    } else {
        // Walks the name component by component, with end stopping at a separator or at the end of
        // the string.
        for (size_t start = 0; start <= length && reason == nullptr;) {
            size_t end = start;
            while (end < length && !IsSeparator(name[end])) ++end;
            // Only a whole component of two dots counts: "a/../b" is refused, while "a..b" and
            // "..." pass.
            if (end - start == 2 && name[start] == '.' && name[start + 1] == '.') reason = "contains '..'";
            start = end + 1;
        }
    }
    if (why != nullptr) *why = reason;
    return reason == nullptr;
}

int QuopakBuild(const char* directory) {
    std::string dir(directory);
    while (dir.size() > 1 && IsSeparator(dir.back())) dir.pop_back();   // "data/" packs as "data"
    std::vector<DirEntry> probe;
    if (!SysListDirectory(dir.c_str(), probe)) {
        std::fprintf(stderr, "quopak: cannot list directory '%s'\n", dir.c_str());
        return 1;
    }
    AllocateConsoleRing();   // the builder logs through the engine log
    // The same steps as BuildPak, keeping WritePak's result for the exit status.
    PakRecord pak;
    bool written = BeginPak(pak, dir.c_str()) && WritePak(pak);
    std::string pak_path = pak.path != nullptr ? pak.path : dir + ".pak";
    const int32_t skipped = pak.skipped;
    ClosePak(pak);
    PrintLoggedProblems();
    FreeConsoleRing();
    if (!written) {
        std::fprintf(stderr, "quopak: cannot write '%s'\n", pak_path.c_str());
        return 1;
    }
    if (!OpenForTool(pak, pak_path.c_str())) return 1;
    if (skipped > 0)
        std::printf("built %s: %d members, %u bytes, %d entries skipped (not regular files)\n", pak_path.c_str(),
                    pak.count, pak.length, skipped);
    else
        std::printf("built %s: %d members, %u bytes\n", pak_path.c_str(), pak.count, pak.length);
    ClosePak(pak);
    return 0;
}

int QuopakList(const char* pak_path) {
    PakRecord pak;
    if (!OpenForTool(pak, pak_path)) return 1;
    std::printf("%10s %10s  %-19s  %s\n", "offset", "size", "modified (UTC)", "name");
    for (int32_t i = 0; i < pak.count; ++i) {
        const PakEntry& entry = pak.entries[i];
        char when[32] = "-";
        std::time_t seconds = static_cast<std::time_t>(entry.mtime);
        std::tm parts{};
        if (gmtime_r(&seconds, &parts) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &parts);
        std::printf("%10u %10u  %-19s  %s\n", entry.offset, entry.size, when, EscapedName(entry.name).c_str());
    }
    ClosePak(pak);
    return 0;
}

int QuopakExtract(const char* pak_path, const char* destination) {
    PakRecord pak;
    if (!OpenForTool(pak, pak_path)) return 1;
    std::string dest(destination != nullptr ? destination : ".");
    std::error_code error;
    std::filesystem::create_directories(dest, error);
    if (!std::filesystem::is_directory(dest, error)) {
        std::fprintf(stderr, "quopak: cannot create directory '%s'\n", dest.c_str());
        ClosePak(pak);
        return 1;
    }
    int status = 0;
    MemberPaths members;
    for (int32_t i = 0; i < pak.count; ++i) members.insert(Lower(MemberPath(pak.entries[i].name)));
    for (int32_t i = 0; i < pak.count; ++i) {
        const PakEntry& entry = pak.entries[i];
        const char* why = nullptr;
        if (!IsSafeMemberName(entry.name, &why)) {
            std::fprintf(stderr, "quopak: refused member '%s': %s\n", EscapedName(entry.name).c_str(), why);
            status = 1;
            continue;
        }
        if (!ExtractMember(pak.file, entry, dest, members)) status = 1;
    }
    ClosePak(pak);
    return status;
}

int QuopakVerify(const char* pak_path) {
    PakRecord pak;
    char reason[256];
    if (!OpenPakChecked(pak, pak_path, reason, sizeof reason)) {
        std::printf("%s: %s\n", pak_path, reason);
        return 1;
    }
    // The reader stops at the directory's end; the builder ends the file there.
    long directory_end = std::ftell(pak.file);
    int status = 0;
    for (int32_t i = 0; i < pak.count && status == 0; ++i) {
        const PakEntry& entry = pak.entries[i];
        if (entry.offset < 16 || static_cast<uint64_t>(entry.offset) + entry.size > pak.dir_offset) {
            std::printf("%s: member %d ('%s') lies outside the member data\n", pak_path, i,
                        EscapedName(entry.name).c_str());
            status = 1;
        }
    }
    if (status == 0 && directory_end >= 0 && static_cast<uint64_t>(directory_end) != pak.length) {
        std::printf("%s: %ld bytes after the directory\n", pak_path, static_cast<long>(pak.length) - directory_end);
        status = 1;
    }
    if (status == 0) {
        const int warnings = PrintSuspects(pak, pak_path);
        if (warnings > 0) {
            std::printf("%s: readable, %d members, %u bytes, %d warnings\n", pak_path, pak.count, pak.length,
                        warnings);
            status = kVerifyWarnings;
        } else {
            std::printf("%s: ok, %d members, %u bytes\n", pak_path, pak.count, pak.length);
        }
    }
    ClosePak(pak);
    return status;
}

int QuopakMain(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* command = argv[1];
    // Requested help goes to stdout with status 0; the same text after a mistake goes to stderr
    // with status 2.
    if (IsHelp(command)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const CommandHelp* help = nullptr;
    for (const CommandHelp& candidate : kCommandHelp)
        if (std::strcmp(candidate.name, command) == 0) help = &candidate;
    if (help == nullptr) {
        std::fprintf(stderr, "quopak: unknown command '%s'\n%s", command, kUsage);
        return 2;
    }
    // Tested before the argument count, so help is shown even when further arguments follow.
    if (argc >= 3 && IsHelp(argv[2])) {
        std::fputs(help->text, stdout);
        return 0;
    }
    bool is_extract = std::strcmp(command, "extract") == 0;
    // argc includes the program name and the command, so 3 means one argument; only extract may
    // have a second, its destination.
    if (argc < 3 || argc > (is_extract ? 4 : 3)) {
        std::fputs(help->text, stderr);
        return 2;
    }
    if (std::strcmp(command, "build") == 0) return QuopakBuild(argv[2]);
    if (std::strcmp(command, "list") == 0) return QuopakList(argv[2]);
    if (is_extract) return QuopakExtract(argv[2], argc == 4 ? argv[3] : ".");
    // The table lookup has already ruled out other names, so what remains here is verify.
    return QuopakVerify(argv[2]);
}
