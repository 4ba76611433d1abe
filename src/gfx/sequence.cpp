// Bitmap sequences: numbered frame files (with the gap rule and ping-pong) and
// sequence description files, and the frame selection that shows one frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config.h"
#include "base/drawing_backend.h"
#include "base/host.h"
#include "base/log.h"
#include "files/files.h"
#include "gfx/bitmap_table.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "sys/fs.h"

namespace {

constexpr int32_t kMaxFrameNumber = 1024;  // frame numbers 0..1023
constexpr int32_t kMaxMisses = 8;          // a longer gap ends the count
constexpr float kDefaultFrameDelay = 0.033f;

// A name pattern split at its '*': the frame number goes between prefix and suffix
// ("%.4d"). Built by splitting, so no text of the name is ever used as a format.
struct FramePattern {
    char prefix[kResolvedPathBytes];
    char suffix[kResolvedPathBytes];
    // Splits at the first '*' and fails when there is none or a part would be cut short.
    // "walk*.tga" has length 9 and its star at 4, so prefix is "walk" and suffix the remaining 9 -
    // 4 - 1 = 4 characters, ".tga".
    bool Set(const char* pattern, size_t length) {
        const char* star = static_cast<const char*>(std::memchr(pattern, '*', length));
        if (!star) return false;
        const int pre = static_cast<int>(star - pattern);
        const int post = static_cast<int>(length - static_cast<size_t>(pre) - 1);
        return std::snprintf(prefix, sizeof prefix, "%.*s", pre, pattern) < static_cast<int>(sizeof prefix) &&
               std::snprintf(suffix, sizeof suffix, "%.*s", post, star + 1) < static_cast<int>(sizeof suffix);
    }
    // Index 7 of "walk*.tga" gives "walk0007.tga". A name that does not fit returns false, so a
    // shortened path is not looked up as if it were the frame's.
    bool Format(char* out, size_t size, int32_t index) const {
        const int n = std::snprintf(out, size, "%s%.4d%s", prefix, index, suffix);
        return n >= 0 && static_cast<size_t>(n) < size;
    }
};

// Needs at least one frame. The record takes over the first frame's pixel pointer and hardware
// data rather than a copy of the pixels, so the frames must outlive what the record shows.
void ShowFirstFrame(Bitmap* record) {
    const Bitmap& first = record->frames[0];
    record->width = first.width;
    record->height = first.height;
    record->has_alpha = first.has_alpha;
    record->mask_alpha = first.mask_alpha;
    record->pixels = first.pixels;
    record->hw_data = first.hw_data;
    record->frame_delay = first.frame_delay;
    record->codec_owned = 1;
    // The interface's entry goes first so that a replacement installed there also sees the new
    // sequence; the function below serves when the entry is null.
    void (*select)(Bitmap*, int32_t) = core_interface.SelectFrame ? core_interface.SelectFrame : SelectFrame;
    select(record, 0);
}

// Without an array the count becomes 0, which also covers a failed allocation after counting. The
// back-end's hook runs in both cases.
void FinishSequence(Bitmap* record) {
    if (record->frames)
        ShowFirstFrame(record);
    else
        record->num_frames = 0;
    if (drawing_backend->after_sequence) drawing_backend->after_sequence();
}

// A frame named name, read from path (the name already resolved).
void LoadFrame(Bitmap& frame, const char* name, const char* path, float delay) {
    // The upload needs the pixels, so it follows the load, and the delay is stored last so that
    // nothing the load leaves in that field survives.
    LoadBitmapFile(&frame, name, path, true);
    if (GlBackendActive() && drawing_backend->upload_bitmap) drawing_backend->upload_bitmap(&frame);
    frame.frame_delay = delay;
}

// Releases the frames a description file loaded before it replaces them.
void DropFrames(Bitmap* record) {
    // num_frames must still be the array's size here, so callers store a new count only after this
    // call. It stays unchanged, while frames becomes null.
    if (!record->frames) return;
    for (int32_t f = 0; f < record->num_frames; ++f) {
        Bitmap& frame = record->frames[f];
        // A borrowed frame shares its name, pixels and texture with another record of the array;
        // releasing it too would free them twice.
        if (frame.borrowed) continue;
        FreeBitmapName(frame);
        if (frame.hw_data.texture && drawing_backend->delete_texture) drawing_backend->delete_texture(&frame);
        ReleaseFramePixels(frame);
    }
    std::free(record->frames);
    record->frames = nullptr;
}

}  // namespace

// Runs in two passes, counting the files and then loading them, so that the array is allocated
// once. The path pattern finds the files and the name pattern names the frames. An early return
// leaves a named record without frames.
void LoadNumberedSequence(Bitmap* record, const char* name, const char* path) {
    record->name = CopyName(name);
    Log("..caching bitmap sequence '%s' ", name);
    if (std::strchr(name, '%')) {
        Log(" ERROR hazardous %% in name string. Not loading.\n");
        return;
    }
    if (std::strstr(name, "pingpong")) record->pingpong = 1;
    FramePattern paths, names;
    if (!paths.Set(path, std::strlen(path)) || !names.Set(name, std::strlen(name))) {
        Log("failed: bad or unfound file\n");
        return;
    }
    record->frame_delay = kDefaultFrameDelay;

    char buffer[kResolvedPathBytes];
    int32_t n = 0, misses = 0;
    // Before the first file a gap may have any length. After it the ninth miss in a row ends the
    // count: with files 0 to 3, a file 12 is still counted (8 misses), but a file 13 is not.
    for (int32_t i = 0; i < kMaxFrameNumber; ++i) {
        if (paths.Format(buffer, sizeof buffer, i) && ResourceExists(buffer)) {
            ++n;
            misses = 0;
        } else if (++misses > kMaxMisses && n > 0) {
            break;
        }
    }
    record->num_frames = n;
    if (n > 0) {
        // Ping-pong needs room for the mirrored half from the start, since the array is not grown
        // later.
        const int32_t records = record->pingpong ? 2 * n : n;
        record->frames = static_cast<Bitmap*>(std::calloc(static_cast<size_t>(records), sizeof(Bitmap)));
        // Clearing n keeps both the load loop and the mirroring away from the null array;
        // FinishSequence then clears the record's count.
        if (!record->frames) n = 0;
    }
    Log("(%d frames) ", n);
    int32_t loaded = 0;
    // Found frames are packed without gaps: files 0, 1 and 3 fill records 0, 1 and 2. Reaching n
    // ends the loop, so the gap rule is not needed again.
    for (int32_t i = 0; i < kMaxFrameNumber && loaded < n; ++i) {
        if (!paths.Format(buffer, sizeof buffer, i) || !ResourceExists(buffer)) continue;
        char frame_name[kResolvedPathBytes];
        if (!names.Format(frame_name, sizeof frame_name, i)) continue;
        LoadFrame(record->frames[loaded++], frame_name, buffer, kDefaultFrameDelay);
    }
    Log("ok.\n");
    if (record->frames && record->pingpong) {
        // With n = 3 the order becomes 0 1 2 2 1 0, so both end frames show twice in a row when
        // the sequence repeats. The mirrored records are plain struct copies, hence the borrowed
        // mark.
        for (int32_t j = 0; j < n; ++j) {
            record->frames[2 * n - 1 - j] = record->frames[j];
            record->frames[2 * n - 1 - j].borrowed = 1;
        }
        record->num_frames = 2 * n;
    }
    FinishSequence(record);
}

// Deliberate: docs/deliberate-behaviours.md#loaders-without-base
void LoadSequenceDescription(Bitmap* record, const char* name, const char* path) {
    record->name = CopyName(name);
    Log("..caching bitmap sequence '%s' ", name);
    std::string refusal;
    // Only a regular file is read: a FIFO or device in its place is refused at once.
    FILE* file = SysOpenInputFile(path, "rb", kNoSizeLimit, nullptr, &refusal);
    if (!file) {
        Log(" unfound or bad filename.\n");
        if (!SysPathIsMissing(path)) Log("> '%s' refused: %s\n", path, refusal.c_str());
        return;
    }
    // Closes the file and logs the code; each caller returns at once, so FinishSequence is not
    // reached.
    auto fail = [&](int code) {
        Log("failed, bad format (%d).\n", code);
        std::fclose(file);
    };
    char line[512];
    if (!ReadLine(line, file)) return fail(1);
    if (std::strcmp(line, "QUO_ANIM_VERSION_1") != 0) return fail(2);

    // In milliseconds. A delay line affects only the BITMAPS lines after it, because frames get
    // their delay when they are loaded.
    int32_t delay = 33;
    while (ReadLine(line, file)) {
        if (std::strstr(line, "FRAME_DELAY ")) {
            std::sscanf(line, "FRAME_DELAY CONSTANT %d", &delay);
        } else if (std::strstr(line, "NUM_FRAMES ")) {
            // Starting from the present count means that a line whose number cannot be read keeps
            // it, and fails only when that count is not positive.
            int32_t count = record->num_frames;
            std::sscanf(line, "NUM_FRAMES %d", &count);
            // Zero is the format's error, and so is a negative count. The count is the
            // state either way: an earlier line's frames go, and the record has none.
            if (count <= 0) {
                DropFrames(record);
                record->num_frames = 0;
                return fail(3);
            }
            // There are only 1024 frame numbers: more records could never be filled.
            if (count > kMaxFrameNumber) count = kMaxFrameNumber;
            DropFrames(record);
            record->num_frames = count;
            record->frames = static_cast<Bitmap*>(std::calloc(static_cast<size_t>(count), sizeof(Bitmap)));
            if (!record->frames) record->num_frames = 0;
        } else if (std::strncmp(line, "BITMAPS ", 8) == 0) {
            const char* open = std::strchr(line, '"');
            if (!open) return fail(4);
            const char* pattern = open + 1;
            // Looks through the whole rest of the line, so a percent sign after the closing quote
            // is refused as well.
            if (std::strchr(pattern, '%')) return fail(5);
            const char* close = std::strchr(pattern, '"');
            // Without a closing quote the pattern runs to the end of the line.
            const size_t length = close ? static_cast<size_t>(close - pattern) : std::strlen(pattern);
            FramePattern names;
            if (!std::memchr(pattern, '*', length) || !names.Set(pattern, length)) return fail(6);

            char frame_name[kResolvedPathBytes];
            char resolved[kResolvedPathBytes];
            // The frames are tested where they are read: resource base + name, resolved once.
            auto exists = [&](int32_t i) {
                // On true, frame_name and resolved hold this frame's name and path, and the load
                // loop below passes them straight on. A path that does not fit counts as missing.
                if (!names.Format(frame_name, sizeof frame_name, i)) return false;
                const char* r = ResolvePath(frame_name);
                if (!r || std::snprintf(resolved, sizeof resolved, "%s", r) >= static_cast<int>(sizeof resolved))
                    return false;
                return ResourceExists(resolved);
            };
            if (!record->frames) {
                int32_t count = 0;
                // Unlike numbered sequences, the first gap after a found file ends this count:
                // files 5, 6 and 8 give 2. With NUM_FRAMES 3 before it, the load loop would take
                // all three.
                for (int32_t i = 0; i < kMaxFrameNumber; ++i) {
                    if (exists(i))
                        ++count;
                    else if (count > 0)
                        break;
                }
                record->num_frames = count;
                if (count > 0) {
                    record->frames = static_cast<Bitmap*>(std::calloc(static_cast<size_t>(count), sizeof(Bitmap)));
                    if (!record->frames) record->num_frames = 0;
                }
            } else {
                // A further BITMAPS line loads the array again from its first record.
                const int32_t count = record->num_frames;
                DropFrames(record);
                record->num_frames = count;
                record->frames = static_cast<Bitmap*>(std::calloc(static_cast<size_t>(count), sizeof(Bitmap)));
                if (!record->frames) record->num_frames = 0;
            }
            Log("(%d frames) ", record->num_frames);
            int32_t loaded = 0;
            // The upper limit ends the search when fewer files exist than records; the records
            // left over stay zeroed.
            for (int32_t i = 0; i < kMaxFrameNumber && loaded < record->num_frames; ++i)
                if (exists(i))
                    LoadFrame(record->frames[loaded++], frame_name, resolved, static_cast<float>(delay) * 0.001f);
        }
    }
    // Lasts only for a record without frames: otherwise ShowFirstFrame replaces it with the first
    // frame's delay.
    record->frame_delay = static_cast<float>(delay) * 0.001f;
    Log("ok.\n");
    std::fclose(file);
    FinishSequence(record);
}

// Makes the record show one frame by copying its fields; the pixels stay shared. Numbers past the
// end wrap, so frame 7 of 6 shows frame 1, and negative ones show frame 0. The count test also
// keeps the remainder from dividing by zero.
extern "C" void SelectFrame(Bitmap* bitmap, int32_t frame) {
    if (!bitmap || bitmap->num_frames <= 0 || !bitmap->frames) return;
    if (frame < 0) frame = 0;
    const Bitmap& f = bitmap->frames[frame % bitmap->num_frames];
    bitmap->width = f.width;
    bitmap->height = f.height;
    bitmap->has_alpha = f.has_alpha;
    bitmap->mask_alpha = f.mask_alpha;
    bitmap->pixels = f.pixels;
    bitmap->hw_data = f.hw_data;
    bitmap->frame_delay = f.frame_delay;
}
