// Files written whole or not at all, for every writer of a whole file: the bytes go to a
// new temporary file beside the target (made like SysCreateOutputFile or
// SysCreateFileBeneath: exclusively, never through a link; one left by a killed run is
// replaced), and the commit renames it over the target only when every write, the flush
// and the close succeeded. On any failure the temporary file is removed, what stood at
// the target stays as it was, and the reason is the one the failing step gave (the
// rename's own answer on every platform, never a stale errno).
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

struct SysOutputFile {
    FILE* stream = nullptr;  // the temporary file, open for writing ("wb")
    std::string temp;        // its name, set even when it cannot be created (for messages)
    std::string path;        // the target
    std::string root;        // not empty: temp and path are relative to this folder
    bool durable = false;    // flushed to the disk before the rename
};

// Begins a whole file at path, writing to temp (path + ".tmp" when temp is empty). False
// with the reason when the temporary file cannot be created.
[[nodiscard]] bool SysBeginOutputFile(SysOutputFile& out, const std::string& path, std::string* reason,
                                      const std::string& temp = {});
// The same for root/relative through root/temp_relative, found like SysCreateFileBeneath
// finds them (the missing folders are made, no link below root is followed).
[[nodiscard]] bool SysBeginOutputFileBeneath(SysOutputFile& out, const std::string& root, const std::string& relative,
                                             const std::string& temp_relative, std::string* reason);
// Ends out: flushes and closes the stream (always closed), then renames temp over path.
// written says whether the writer's own writes all succeeded. False with the reason.
[[nodiscard]] bool SysCommitOutputFile(SysOutputFile& out, bool written, std::string* reason);
// Replaces root/name with size bytes of data through a durable output file beside it
// (the temporary file is "." + the name's last part, cut to 160 bytes, + ".tmp").
[[nodiscard]] bool SysWriteFileAtomicBeneath(const std::string& root, const std::string& name, const void* data,
                                             size_t size, std::string* reason);
