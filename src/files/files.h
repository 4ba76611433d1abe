// The resource base, path resolution and the file services of the table.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int kResourceBaseMax = 511;
inline constexpr int kResolvedPathBytes = 1024;

// Number of streams from OpenFile not yet given to CloseFile.
extern int32_t open_file_count;

// Resource base followed by name in a shared buffer (overwritten by each call);
// null with a log line when the result does not fit the buffer.
const char* ResolvePath(const char* name);
// Reset of the resource base and main_pak to their start state (tests).
void ResetFiles();

extern "C" {
void SetResourceBase(int32_t index, const char* path);
const char* GetResourceBase(void);
FILE* OpenFile(const char* name, const char* mode, int32_t* size_out);
void CloseFile(FILE* stream);
int32_t ReadChar(FILE* stream);
int32_t SeekFile(FILE* stream, int32_t offset, int32_t origin);
int32_t ReadBlock(void* buffer, int32_t size, FILE* stream);
}

// The open resource pak's member of a resolved path (resource base + name), read whole
// into a malloc'ed buffer with one zero byte more: true when the pak holds the member,
// with data null when its bytes cannot be read; false when no pak is open or it holds no
// such member. *size_out gets the member's length.
bool ReadPakMember(const char* resolved, unsigned char*& data, int32_t& size_out);
// Whether a resolved path is served: a member of the open pak, or a regular file on disk
// (a FIFO or device is never opened for reading here).
bool ResourceExists(const char* resolved);

// Largest loose file a loader reads whole.
inline constexpr int64_t kMaxResourceFileBytes = 256LL << 20;

// Reads a whole resource (pak member first, then disk) into a malloc'ed buffer;
// not counted in open_file_count. Returns null when missing; *size_out gets its length.
// A file on disk that is not a regular file, or is larger than kMaxResourceFileBytes,
// is refused without reading: null, with the reason in *refusal (when not null; left
// empty for a file that is simply missing). The caller logs it.
unsigned char* ReadResource(const char* name, int32_t* size_out, std::string* refusal = nullptr);
