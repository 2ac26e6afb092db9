// JPEG through libjpeg(-turbo). libjpeg reports errors by calling a function that must not return; ours
// long-jumps back into DecodeJpegInto, whose frame holds only plain C data while libjpeg runs, so the jump
// skips no destructor. Warnings about corrupt data (a truncated file among them) are refused as errors
// instead of letting libjpeg fill the gap with grey.
#include "engine/assets/ImageCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <jpeglib.h>

namespace skiff::engine {

namespace {

// A progressive JPEG can carry thousands of tiny scans that each cost a full pass; real pictures use ten.
constexpr int MAX_SCANS = 500;

struct JpegErrors {
    jpeg_error_mgr base; // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOut(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::longjmp(errors->jump, 1);
}

void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    JumpOut(info);
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return; // trace output
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    JumpOut(info);
}

void OnProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MAX_SCANS) {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", MAX_SCANS);
        JumpOut(info);
    }
}

void SetMessage(JpegErrors* errors, const std::string& text) {
    std::snprintf(errors->message, sizeof errors->message, "%s", text.c_str());
}

// Decodes into *pixels (bottom-up rows). On failure returns false with the reason in errors->message.
// NOTE: C++ objects with destructors may appear here only between libjpeg calls, never across one.
bool DecodeJpegInto(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage* out,
                    JpegErrors* errors) {
    jpeg_decompress_struct info;
    jpeg_progress_mgr progress;
    std::memset(&info, 0, sizeof info);
    std::memset(&progress, 0, sizeof progress);
    info.err = jpeg_std_error(&errors->base);
    errors->base.error_exit = OnError;
    errors->base.emit_message = OnMessage;
    errors->message[0] = 0;
    progress.progress_monitor = OnProgress;

    if (setjmp(errors->jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    // Bounds libjpeg's own buffers (a progressive picture keeps all its coefficients); past it libjpeg
    // asks for a backing store, which this build lacks, and fails cleanly.
    info.mem->max_memory_to_use = static_cast<long>(limits.maxDecodedBytes * 2);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);

    {
        auto check = CheckImageSize(info.image_width, info.image_height, limits);
        if (!check) {
            SetMessage(errors, check.ErrorText());
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        SetMessage(errors, "CMYK pictures are not supported");
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_components != 4 || info.output_width != info.image_width ||
        info.output_height != info.image_height) {
        SetMessage(errors, "unexpected output layout");
        jpeg_destroy_decompress(&info);
        return false;
    }

    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    try {
        out->pixels.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
    } catch (const std::bad_alloc&) {
        SetMessage(errors, "out of memory");
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // Rows arrive top first; the texture keeps the bottom row first.
        size_t row = static_cast<size_t>(out->height) - 1 - info.output_scanline;
        JSAMPROW target = reinterpret_cast<JSAMPROW>(out->pixels.data() + row * static_cast<size_t>(out->width));
        if (jpeg_read_scanlines(&info, &target, 1) != 1) {
            SetMessage(errors, "no scanline produced");
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

Result<DecodedImage> DecodeJpeg(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    if (bytes.empty()) return MakeError("bad JPEG: no bytes");
    DecodedImage decoded;
    JpegErrors errors;
    if (!DecodeJpegInto(bytes.data(), bytes.size(), limits, &decoded, &errors)) {
        return MakeError(std::string("bad JPEG: ") + errors.message);
    }
    return decoded;
}

} // namespace skiff::engine
