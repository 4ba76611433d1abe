// The bitmap table: taking records, creating and loading bitmaps through the image
// codec, the pixel preparation hook, lookup, release and the render target.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/cache_area.h"
#include "base/codec_binding.h"
#include "base/config.h"
#include "base/drawing_backend.h"
#include "base/host.h"
#include "base/image_file.h"
#include "base/log.h"
#include "files/files.h"
#include "gfx/bitmap_table.h"
#include "gfx/frame_changes.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"


// Keeps the pictures in cache_area.bitmaps, where a non-null name marks a slot as taken. A load
// searches by name, resolves the path, takes a slot, decodes from the pak or the disk, then runs
// the backend's prepare_pixels hook or the software one. Created bitmaps get their pixels from
// malloc and decoded ones from the codec; codec_owned records which, so a release can pick the
// matching call. Pixels and textures marked borrowed are left alone on release. A released slot is
// reused, so a pointer kept past ReleaseBitmap may later show another picture.
char kUnnamedBitmap[] = "";

namespace {

// Largest pixel count a bitmap may have (1 GiB of pixels); larger sizes are refused. A
// decoded one is held to max_image_pixels (which the codec applies itself when it can).
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

// Index of the first free record, raising bitmap_count (never past the table).
int32_t TakeFreeRecord() {
    // Released slots are filled before the table grows: with names a, null, c and a count of 3 the
    // result is 1 and the count stays 3; with three names in use it is 3 and the count becomes 4.
    // The slot is not claimed until the caller sets its name, so a second call before that gives
    // the same index.
    int32_t index = 0;
    while (index < cache_area.bitmap_count && cache_area.bitmaps[index].name != nullptr) ++index;
    if (index < kBitmapTableSize && cache_area.bitmap_count <= index) cache_area.bitmap_count = index + 1;
    // Equals kBitmapTableSize when the table is full, so callers must check before indexing with
    // it.
    return index;
}

// A linear scan that gives the first match. Released holes have a null name and fail the
// comparison, so they need no test here.
Bitmap* SearchBitmap(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < cache_area.bitmap_count; ++i)
        if (BitmapNameIs(cache_area.bitmaps[i], name)) return &cache_area.bitmaps[i];
    return nullptr;
}

// Needs the handle still in the record, so call it before the record is cleared.
void DeleteTexture(Bitmap& b) {
    if (b.hw_data.texture != 0 && drawing_backend->delete_texture) drawing_backend->delete_texture(&b);
}

// The image at a resolved path: the pak member's bytes when the pak holds it, else (or
// when they do not decode) the file on disk.
bool DecodeImage(PictureCodecImage& image, const char* path, std::string* refusal) {
    // Without a bound codec each load fails here, and refusal stays empty.
    if (!picture_codec) return false;
    unsigned char* data = nullptr;
    int32_t length = 0;
    // A member that is found but does not decode falls through to the disk; refusal is filled by
    // the disk attempt alone.
    if (ReadPakMember(path, data, length) && data) {
        // The codec copies what it decodes, so the member's buffer goes at once.
        const bool ok = DecodeImageMemory(image, path, data, length);
        std::free(data);
        if (ok) return true;
    }
    // Deliberate: docs/deliberate-behaviours.md#member-then-disk
    return DecodeImageFile(image, path, refusal);
}

}  // namespace

bool BitmapNameIs(const Bitmap& record, const char* name) {
    // The unnamed marker is recognised by its address, not its text, so code that copies a
    // record's name must keep the pointer itself.
    return name && record.name && record.name != kUnnamedBitmap && std::strcmp(record.name, name) == 0;
}

// The copy comes from malloc and is given back through FreeBitmapName. The result is also null
// when memory runs out.
char* CopyName(const char* name) {
    if (!name) return nullptr;
    const size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, name, n);
    return copy;
}

void FreeBitmapName(Bitmap& record) {
    // The shared marker is a static array, and passing it to free would corrupt the heap.
    if (record.name != kUnnamedBitmap) std::free(record.name);
    record.name = nullptr;
}

void ReleaseFramePixels(Bitmap& frame) {
    // For codec pixels only; pixels from CreateBitmap came from malloc and need std::free.
    // Clearing the pointer makes a second call harmless.
    if (frame.pixels) ReleaseCodecPixels(frame.pixels);
    frame.pixels = nullptr;
}

// Overwrites the record without releasing anything, so pass a fresh or cleared one. After a failed
// decode or a refused size the record holds its name and null pixels, which is what
// ReloadBitmapInPlace tests. When the prepare hook fails, the pixels stay.
void LoadBitmapFile(Bitmap* record, const char* name, const char* path, bool quiet) {
    *record = Bitmap{};
    // Deliberate: docs/deliberate-behaviours.md#failed-loads-cached
    record->name = CopyName(name);
    PictureCodecImage image{};
    std::string refusal;
    if (!path || !DecodeImage(image, path, &refusal)) {
        Log("failed: bad or unfound file\n");
        if (!refusal.empty()) Log("> '%s' refused: %s\n", path, refusal.c_str());
        return;
    }
    const bool empty = !image.pixels || image.width <= 0 || image.height <= 0;
    // Multiplied in 64 bits because the product can exceed int32_t: 70000x70000 is 4,900,000,000.
    if (empty || static_cast<int64_t>(image.width) * image.height > config.max_image_pixels) {
        if (image.pixels) ReleaseCodecPixels(image.pixels);
        Log("failed: bad or unfound file\n");
        if (!empty) Log("> '%s' refused: %dx%d is over max_image_pixels\n", path, image.width, image.height);
        return;
    }
    record->width = image.width;
    record->height = image.height;
    record->pixels = reinterpret_cast<uint32_t*>(image.pixels);
    record->has_alpha = (image.flags & PICTURE_CODEC_HAS_ALPHA) ? 1 : 0;
    record->codec_owned = 1;
    record->mask_alpha = 0;
    // The hook runs after size, pixels and flags are set, since it reads them from the record, and
    // it may rewrite the pixels and mask_alpha.
    uint8_t (*prepare)(Bitmap*) =
        drawing_backend->prepare_pixels ? drawing_backend->prepare_pixels : SoftwareCreateHwSurface;
    if (!prepare(record)) {
        Log("failed: unable to create hw surface\n");
        return;
    }
    if (!quiet) Log("(%dx%dx%d)\n", image.width, image.height, image.bpp);
}

// Repacks the codec's bytes into PackColor words in place and finds out whether the alpha is a
// plain on/off mask. mask_alpha ends as 1 when each pixel's fourth byte is 0 or 255; alphas 0,
// 255, 128 make it 0.
uint8_t SoftwareCreateHwSurface(Bitmap* bitmap) {
    if (!bitmap->pixels) {
        Log("(no pixels for surface) ");
        bitmap->hw_data.texture = 0;
        return 1;
    }
    bitmap->mask_alpha = 1;
    const size_t count = static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(bitmap->pixels);
    uint8_t mixed = 0;
    for (size_t i = 0; i < count; ++i, bytes += 4) {
        // All four bytes are read before the word is written, because both pointers address the
        // same memory.
        const uint8_t b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
        bitmap->pixels[i] = PackColor(b0, b1, b2, b3);
        mixed |= static_cast<uint8_t>(b3 != 0 && b3 != 255);
    }
    if (mixed) bitmap->mask_alpha = 0;
    bitmap->hw_data.texture = 0;
    return 1;
}

// Releases each named record and clears it, leaving bitmap_count as it is. Pointers to records
// stay valid addresses but then show empty bitmaps.
void FlushBitmapCache() {
    for (int32_t i = 0; i < cache_area.bitmap_count; ++i) {
        Bitmap& b = cache_area.bitmaps[i];
        if (!b.name) continue;
        if (b.frames) {
            for (int32_t f = 0; f < b.num_frames; ++f) {
                Bitmap& frame = b.frames[f];
                // A borrowed frame's pixels and texture belong elsewhere; releasing them here
                // could free them twice.
                if (frame.borrowed) continue;
                FreeBitmapName(frame);
                DeleteTexture(frame);
                ReleaseFramePixels(frame);
            }
            std::free(b.frames);
        } else if (!b.borrowed) {
            DeleteTexture(b);
            if (b.codec_owned)
                ReleaseFramePixels(b);
            else
                std::free(b.pixels);
        }
        FreeBitmapName(b);
        b = Bitmap{};
    }
    // Both may point at records just cleared, so they are dropped with them.
    gfx.render_target = nullptr;
    gfx.frame_buffer = nullptr;
}

extern "C" {

static Bitmap* CreateBitmapRecord(const char* name, int32_t width, int32_t height, uint32_t flags) {
    if (flags & QUO_GL_RENDER_TARGET) {
        Log("Fatal misuse: calling CreateBitmap GL_RENDER_TARGET when GL not present.\n");
        Quit();
        return nullptr;
    }
    // A name with pixels is returned as it is, whatever size is asked: only a size that
    // is about to be allocated is checked.
    Bitmap* record = SearchBitmap(name);
    // Deliberate: docs/deliberate-behaviours.md#createbitmap-known-name
    if (record && record->pixels) return record;
    // Checked before a slot is taken, so a refused size leaves the table unchanged. The limit of
    // 2^28 pixels at 4 bytes each is 2^30 bytes.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxBitmapPixels) {
        Log("ERROR: CreateBitmap '%s' refused the size %dx%d\n", name ? name : "", width, height);
        return nullptr;
    }
    // A record found by name but without pixels, as after a failed load, is filled in place, so
    // pointers already handed out see the new bitmap.
    if (!record) {
        const int32_t index = TakeFreeRecord();
        if (index >= kBitmapTableSize) {
            Log("WARNING: RAN OUT OF FREE BITMAP HANDLES!\n");
            return nullptr;
        }
        record = &cache_area.bitmaps[index];
        *record = Bitmap{};
        record->name = name ? CopyName(name) : kUnnamedBitmap;
    }
    record->width = width;
    record->height = height;
    record->codec_owned = 0;
    record->has_alpha = 0;
    record->mask_alpha = 0;
    // The pixels are not cleared. If malloc fails the record is still returned with null pixels,
    // and a later call with the same name tries the allocation again.
    record->pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u));
    if (!record->pixels) Log("ERROR: out of memory for bitmap '%s'\n", name ? name : "");
    return record;
}

static Bitmap* LoadBitmapRecord(const char* name) {
    // Record 0 stands in when there is no name or no room, so this function does not return null.
    if (!name) return &cache_area.bitmaps[0];
    if (Bitmap* found = SearchBitmap(name)) return found;
    // The name is resolved once; every branch reads from this path.
    char path[kResolvedPathBytes] = "";
    const char* resolved = ResolvePath(name);
    if (resolved) std::snprintf(path, sizeof path, "%s", resolved);
    const int32_t index = TakeFreeRecord();
    // Tests the count, which TakeFreeRecord may just have raised, rather than the index.
    if (cache_area.bitmap_count >= kBitmapTableSize) {
        // Deliberate: docs/deliberate-behaviours.md#full-bitmap-table
        Log("WARNING: RAN OUT OF FREE BITMAP HANDLES!\n");
        return &cache_area.bitmaps[0];
    }
    Bitmap* record = &cache_area.bitmaps[index];
    *record = Bitmap{};
    const size_t len = std::strlen(name);
    // The asterisk is tested first, so "walk*.qan" is loaded as a numbered sequence and "walk.qan"
    // as a description. The length test keeps the suffix pointer inside short names.
    if (std::strchr(name, '*')) {
        LoadNumberedSequence(record, name, path);
    } else if (len >= 3 && std::strcmp(name + len - 3, "qan") == 0) {
        LoadSequenceDescription(record, name, path);
    } else {
        Log("..caching bitmap '%s' ", name);
        // An unresolved name arrives here as a null path, while the sequence loaders above get an
        // empty string instead.
        LoadBitmapFile(record, name, resolved ? path : nullptr, false);
    }
    return record;
}

// The three lookups the module can reach; a record they give may be the frame buffer.
Bitmap* CreateBitmap(const char* name, int32_t width, int32_t height, uint32_t flags) {
    return HandToModule(CreateBitmapRecord(name, width, height, flags));
}

Bitmap* LoadBitmap(const char* name) { return HandToModule(LoadBitmapRecord(name)); }

Bitmap* FindBitmap(const char* name) { return HandToModule(SearchBitmap(name)); }

// Returns 0 for null or an already released record, whose name is null.
uint8_t ReleaseBitmap(Bitmap* bitmap) {
    if (!bitmap || !bitmap->name) return 0;
    Log("..releasing bitmap '%s'\n", bitmap->name);
    // Clearing the name is what frees the slot for TakeFreeRecord. It must follow the log line,
    // which prints the name.
    FreeBitmapName(*bitmap);
    if (bitmap->num_frames != 0 && bitmap->frames) {
        for (int32_t f = 0; f < bitmap->num_frames; ++f) {
            Bitmap& frame = bitmap->frames[f];
            if (frame.borrowed) continue;
            FreeBitmapName(frame);
            ReleaseFramePixels(frame);
            DeleteTexture(frame);
        }
        std::free(bitmap->frames);
        bitmap->frames = nullptr;
        // For a sequence the record's own pixels pointer is dropped, not freed; the release works
        // frame by frame.
        bitmap->pixels = nullptr;
        return 1;
    }
    if (!bitmap->borrowed) {
        if (bitmap->codec_owned)
            ReleaseFramePixels(*bitmap);
        else
            std::free(bitmap->pixels);
        if (bitmap->hw_data.hglrc && drawing_backend->destroy_render_target)
            drawing_backend->destroy_render_target(bitmap);
        DeleteTexture(*bitmap);
    }
    bitmap->pixels = nullptr;
    return 1;
}

// Gives back the decoded pixels while the name, size and texture handle stay, so the record is
// still found by name. Bitmaps with malloc pixels are refused, since codec_owned is 0.
uint8_t ReleaseBitmapPixels(Bitmap* bitmap) {
    // Deliberate: docs/deliberate-behaviours.md#release-pixels-software
    if (!bitmap || !bitmap->name || !bitmap->codec_owned || !GlBackendActive()) return 0;
    if (bitmap->num_frames != 0 && bitmap->frames) {
        for (int32_t f = 0; f < bitmap->num_frames; ++f)
            if (!bitmap->frames[f].borrowed) ReleaseFramePixels(bitmap->frames[f]);
        // Borrowed frames lose their pointer too, though their pixels are not released here.
        for (int32_t f = 0; f < bitmap->num_frames; ++f) bitmap->frames[f].pixels = nullptr;
    } else if (!bitmap->borrowed) {
        ReleaseFramePixels(*bitmap);
    }
    bitmap->pixels = nullptr;
    return 1;
}

uint8_t SetRenderTarget(Bitmap* bitmap, uint32_t flags) {
    if (flags & QUO_GL_RENDER_TARGET) {
        Log("Fatal misuse: calling SetRenderTarget QUO_GL_RENDER_TARGET when GL not present.\n");
        Quit();
        return 0;
    }
    // Null means back to the screen: the GL backend gets its write_services call, software drawing
    // returns to the frame buffer.
    if (!bitmap) {
        if (GlBackendActive()) {
            if (drawing_backend->write_services) drawing_backend->write_services();
            return 1;
        }
        gfx.render_target = gfx.frame_buffer;
        return 1;
    }
    // A bitmap without pixels or size is refused with 0, and the previous target stays in force.
    if (bitmap->pixels && bitmap->width > 0 && bitmap->height > 0) {
        gfx.render_target = bitmap;
        return 1;
    }
    return 0;
}

uint8_t CopyScreenToBitmapSoftware(Bitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

}  // extern "C"
