// Builders of real image, sound, movie and zip files for the asset tests.
#include "support/AssetFixtures.h"
#include "support/ScratchFolder.h"

#include <png.h>
#include <sndfile.h>
#include <zip.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include <jpeglib.h>

namespace skiff::engine::testing {

namespace {

// Produces pictures, sounds, movies and archives as byte vectors, and rewrites chosen fields in
// finished ones. PNG, JPEG, sound and zip data come from their libraries, while MP4 data is nested
// by hand from length-prefixed boxes. The zip helpers locate records by their signatures and work
// at fixed offsets inside them, so they depend on the standard record layout. After a PNG chunk is
// edited, its CRC has to be computed again before a decoder will accept it. libpng hands its
// output over piece by piece, and the io pointer set in MakePng names the vector that collects it.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Sized up front and filled in place: GCC 12 at -O3 misreads growing small vectors as overflows.
Bytes Box(const char* type, const Bytes& payload) {
    // The size field counts its own four bytes and the four of the type, so an empty payload gives
    // a box of size 8. `type` must have at least four characters; no terminator is stored.
    Bytes box(payload.size() + 8);
    PutU32(box, 0, static_cast<uint32_t>(box.size()));
    std::memcpy(box.data() + 4, type, 4);
    std::copy(payload.begin(), payload.end(), box.begin() + 8);
    return box;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    size_t total = 0;
    for (const auto& part : parts) total += part.size();
    Bytes out(total);
    auto at = out.begin();
    for (const auto& part : parts) at = std::copy(part.begin(), part.end(), at);
    return out;
}

Bytes TrackHeader(uint32_t width, uint32_t height) {
    Bytes payload(84, 0);   // version 0: 4 + 20 + 8 + 8 + 36 + 8
    PutU32(payload, 12, 1); // track id
    // Width and height are 16.16 fixed-point numbers: 640 is stored as 0x02800000. The integer
    // part has 16 bits, so sizes must stay below 65536.
    PutU32(payload, 76, width << 16);
    PutU32(payload, 80, height << 16);
    return Box("tkhd", payload);
}

Bytes Handler(const char* type) {
    Bytes payload(24, 0);
    // The handler type follows four bytes of version and flags and four reserved bytes, hence
    // offset 8.
    std::memcpy(payload.data() + 8, type, 4);
    return Box("hdlr", payload);
}

} // namespace

Bytes MakePng(int width, int height, const PixelFunction& pixel) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    // libpng reports a fatal error by jumping back here, where setjmp then returns non-zero. `out`
    // and `row` are constructed before this point, so the jump skips no destructor of theirs and
    // the throw releases them normally.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed to write the test picture");
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Color32 c = pixel(x, y);
            uint8_t* p = &row[static_cast<size_t>(x) * 4];
            // Four bytes in this order match the 8-bit RGBA type declared in the header.
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes MakeJpeg(int width, int height, const PixelFunction& pixel, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_compress, because creating the
    // compressor can itself report an error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one with malloc and replaces it as the output grows.
    // `buffer` and `size` hold their final values only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that has to be set first, and the quality after
    // them, or it would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which makes it the loop counter. Alpha is
    // dropped, as each pixel has three components.
    while (info.next_scanline < info.image_height) {
        int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            Color32 c = pixel(x, y);
            row[static_cast<size_t>(x) * 3] = c.r;
            row[static_cast<size_t>(x) * 3 + 1] = c.g;
            row[static_cast<size_t>(x) * 3 + 2] = c.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor doesn't release the output buffer, so it's copied and then freed
    // here.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes MakeSound(int format, int channels, int rate, int frames) {
    skiff::test::ScratchFolder scratch;
    auto path = scratch / "sound.bin";
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open; with a null handle sf_strerror gives the error of that
    // last attempt.
    if (file == nullptr) throw std::runtime_error(std::string("libsndfile cannot write: ") + sf_strerror(nullptr));
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Samples are interleaved: in stereo, frame 3 of channel 1 lands at index 3 * 2 + 1 =
            // 7. All channels carry the same wave, at half of full scale.
            samples[static_cast<size_t>(i * channels + c)] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / rate);
        }
    }
    sf_writef_float(file, samples.data(), frames);
    // Closing completes the header and flushes the data, so the file must not be read before this.
    sf_close(file);
    return ReadFileBytes(path.string());
}

Bytes MakeMp4(uint32_t timescale, uint32_t duration, uint32_t width, uint32_t height) {
    static constexpr char BRANDS[] = "isom\0\0\0\0isommp41"; // major brand, minor version, compatible brands
    // Sixteen bytes are taken, which leaves out the terminator of the literal.
    Bytes ftypPayload(BRANDS, BRANDS + 16);
    Bytes mvhdPayload(100, 0);
    // In a version 0 movie header, version, flags and two 32-bit times come before the timescale
    // at 12. The duration counts timescale units: 2500 at a timescale of 1000 is 2.5 seconds.
    PutU32(mvhdPayload, 12, timescale);
    PutU32(mvhdPayload, 16, duration);
    Bytes audio = Box("trak", Concat({TrackHeader(0, 0), Box("mdia", Handler("soun"))}));
    Bytes video = Box("trak", Concat({TrackHeader(width, height), Box("mdia", Handler("vide"))}));
    Bytes moov = Box("moov", Concat({Box("mvhd", mvhdPayload), audio, video}));
    // The media data is filler, and the tracks have no sample tables: there are headers to parse
    // but nothing to decode.
    return Concat({Box("ftyp", ftypPayload), moov, Box("mdat", Bytes(64, 0x11))});
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    // The archive takes over the source and zip_close drops its reference. The extra one taken
    // here keeps the memory alive so the result can be read back; zip_source_free gives it up at
    // the end.
    zip_source_keep(memory);
    for (const auto& entry : entries) {
        // libzip doesn't copy these bytes and reads them only in zip_close, so `entries` must stay
        // unchanged until then. The last argument, 0, leaves their ownership with the caller.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) throw std::runtime_error("libzip refused entry " + entry.name);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // The archive is written into the memory source at this point; before it there is nothing to
    // read back.
    if (zip_close(archive) != 0) throw std::runtime_error("libzip could not close the test archive");
    zip_source_open(memory);
    zip_stat_t stat;
    zip_source_stat(memory, &stat);
    Bytes out(static_cast<size_t>(stat.size));
    zip_source_read(memory, out.data(), out.size());
    zip_source_close(memory);
    zip_source_free(memory);
    zip_error_fini(&error);
    return out;
}

namespace {

uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Calls found(offset of the header) for every local header (PK\3\4) or directory record (PK\1\2) whose
// file name is `entryName`.
template <typename Found>
void ForEachHeader(const Bytes& zip, const std::string& entryName, Found found) {
    // Steps through every offset. The 46 bytes are the fixed part of a directory record, which
    // keeps the fixed-field reads below inside the vector; the longer reach of a name is checked
    // separately.
    for (size_t at = 0; at + 46 <= zip.size(); ++at) {
        if (zip[at] != 'P' || zip[at + 1] != 'K') continue;
        if (zip[at + 2] == 3 && zip[at + 3] == 4) {
            uint16_t nameLength = Le16(zip, at + 26);
            if (at + 30 + nameLength <= zip.size() &&
                std::string(zip.begin() + static_cast<long>(at) + 30,
                            zip.begin() + static_cast<long>(at) + 30 + nameLength) == entryName) {
                found(at, true);
            }
        } else if (zip[at + 2] == 1 && zip[at + 3] == 2) {
            // A directory record has its name length at 28 and its name at 46, against 26 and 30
            // in a local header.
            uint16_t nameLength = Le16(zip, at + 28);
            if (at + 46 + nameLength <= zip.size() &&
                std::string(zip.begin() + static_cast<long>(at) + 46,
                            zip.begin() + static_cast<long>(at) + 46 + nameLength) == entryName) {
                found(at, false);
            }
        }
    }
}

} // namespace

void PatchZipSize(Bytes& zip, const std::string& entryName, uint32_t size) {
    int patched = 0;
    ForEachHeader(zip, entryName, [&](size_t at, bool local) {
        // The uncompressed size is at 22 in a local header and at 24 in a directory record. The
        // entry's data stays as it was.
        PutLe32(zip, at + (local ? 22 : 24), size);
        ++patched;
    });
    // One local header and one directory record are expected. A missing or repeated name throws,
    // by which time any matches have already been rewritten.
    if (patched != 2) throw std::runtime_error("entry " + entryName + " not found twice in the test archive");
}

size_t ZipDataOffset(const Bytes& zip, const std::string& entryName) {
    size_t offset = 0;
    ForEachHeader(zip, entryName, [&](size_t at, bool local) {
        // The data follows the 30 fixed bytes, the name and the extra field: a header at 0 with a
        // five-letter name and no extra field gives 35. A real offset is therefore never 0, which
        // leaves 0 free to mean not found.
        if (local) offset = at + 30 + Le16(zip, at + 26) + Le16(zip, at + 28);
    });
    if (offset == 0) throw std::runtime_error("entry " + entryName + " not found in the test archive");
    return offset;
}

std::vector<uint32_t> ZipDosTimestamps(const Bytes& zip) {
    // Walks the local headers one after the other (the archive has no data descriptors), so payload
    // bytes that happen to read "PK" are never mistaken for headers.
    std::vector<uint32_t> stamps;
    size_t at = 0;
    while (at + 30 <= zip.size() && zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4) {
        stamps.push_back((uint32_t(Le16(zip, at + 12)) << 16) | Le16(zip, at + 10));
        uint32_t compressed = Le16(zip, at + 18) | (uint32_t(Le16(zip, at + 20)) << 16);
        // Moves past header, name, extra field and compressed data to the next record. The walk
        // ends at the first directory record, whose signature differs.
        at += 30 + Le16(zip, at + 26) + Le16(zip, at + 28) + compressed;
    }
    return stamps;
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void FixPngChunkCrc(Bytes& png, size_t chunkOffset) {
    uint32_t length = (uint32_t(png[chunkOffset]) << 24) | (uint32_t(png[chunkOffset + 1]) << 16) |
                      (uint32_t(png[chunkOffset + 2]) << 8) | png[chunkOffset + 3];
    // The CRC covers the type and the data but not the length field. For the 13-byte IHDR chunk at
    // offset 8 it runs over the 17 bytes from 12 to 28 and is stored at 29.
    uLong crc = crc32(0, png.data() + chunkOffset + 4, length + 4);
    PutU32(png, chunkOffset + 8 + length, static_cast<uint32_t>(crc));
}

} // namespace skiff::engine::testing
