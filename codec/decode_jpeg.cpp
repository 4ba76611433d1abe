// JPEG through libjpeg-turbo's libjpeg interface. The header is read and the size
// checked before decompression starts; libjpeg's working memory (a progressive file keeps
// every coefficient) is capped, and a warning such as "premature end of data" fails the
// decode instead of padding the picture with grey.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "decoders.h"

namespace {

// Working memory beyond the output buffer. A file of one interleaved scan needs a few
// rows of blocks (within WorkingAllowance); one of several scans (progressive, or its
// components scanned apart) keeps every coefficient of the image, two bytes per sample,
// which for full-resolution colour is one and a half times the output. libjpeg is held
// to what the file's kind needs.
uint64_t CoefficientBytes(jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(&cinfo)) return 0;
    uint64_t bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const uint64_t h = static_cast<uint64_t>(c.h_samp_factor), v = static_cast<uint64_t>(c.v_samp_factor);
        const uint64_t across = (c.width_in_blocks + h - 1) / h * h, down = (c.height_in_blocks + v - 1) / v * v;
        bytes += across * down * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf escape;
    char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (errors->base.msg_code == JERR_NO_BACKING_STORE || errors->base.msg_code == JERR_OUT_OF_MEMORY)
        std::snprintf(errors->text, sizeof errors->text, "image needs more than %ld MiB of working memory",
                      cinfo->mem->max_memory_to_use >> 20);
    else
        errors->base.format_message(cinfo, errors->text);
    std::longjmp(errors->escape, 1);
}

// Data that ends early ends the decode like an error; other corrupt-data warnings (stray
// bytes between markers, which many writers leave) and trace messages are ignored.
void OnMessage(j_common_ptr cinfo, int level) {
    const int code = cinfo->err->msg_code;
    // Deliberate: docs/deliberate-behaviours.md#jpeg-early-end
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) OnError(cinfo);
}

// A progressive file may hold any number of scans, each a pass over every coefficient;
// more than this many is refused (no encoder writes more than a few dozen).
constexpr int kMaxScans = 256;

void OnProgress(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->is_decompressor && cinfo->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(errors->text, sizeof errors->text, "more than %d scans", kMaxScans);
        std::longjmp(errors->escape, 1);
    }
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& image) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    errors.text[0] = '\0';
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    // Nothing below that can be interrupted by a longjmp owns a C++ object.
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&cinfo);
        return Fail(image, "JPEG: %s", errors.text);
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const uint64_t output = uint64_t{cinfo.image_width} * cinfo.image_height * 4;
    const uint64_t working = CoefficientBytes(cinfo) + WorkingAllowance(output);
    cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(working, LONG_MAX));
    if (!AllocatePixels(image, cinfo.image_width, cinfo.image_height, working)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    image.bpp = cinfo.num_components * 8;
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const size_t row_bytes = static_cast<size_t>(image.width) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.pixels + row_bytes * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;  // suspended: the data ended
    }
    if (cinfo.output_scanline < cinfo.output_height) {
        jpeg_destroy_decompress(&cinfo);
        return Fail(image, "JPEG: truncated image data");
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
