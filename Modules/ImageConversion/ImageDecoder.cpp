/*
 * Decodes PNG and JPEG data, pulled through a read callback, into pixel memory supplied by the
 * caller. ReadHeader opens the library and finds the size, and Decode carries on from the same
 * library state, so the source must stay valid between the two. A library error jumps back to the
 * setjmp of the method then running, which frees the state and marks the decoder failed; later
 * calls then return at once. A finished Decode also destroys the state, so each decoder serves one
 * image.
 */
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Modules/ImageConversion/JPEGErrors.h"
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include "Runtime/Memory/MemoryManager.h"

// Copies what is left when less remains than was asked: with 10 bytes remaining, a request for 16
// copies 10 and returns 10, and the next returns 0. Callers detect the end of the data by such a
// short count.
size_t ImageDecoder::MemoryReader::Read(void* reader, void* destination, size_t count)
{
    MemoryReader* memory = static_cast<MemoryReader*>(reader);
    const size_t n = count < memory->remaining ? count : memory->remaining;
    std::memcpy(destination, memory->data, n);
    memory->data += n;
    memory->remaining -= n;
    return n;
}

// ---- PNG ----

namespace
{
void ReadPNGData(png_structp png, png_bytep destination, png_size_t count)
{
    PngDecoder* decoder = static_cast<PngDecoder*>(png_get_io_ptr(png));
    // png_error does not return; it jumps to the recovery point of ReadHeader or Decode.
    if (decoder->ReadSource(destination, count) != count)
        png_error(png, "Read Error");
}
}

size_t ImageDecoder::ReadSource(void* destination, size_t count)
{
    // Without a callback this reads as an empty source: an error for PNG, an immediate end of
    // image for JPEG.
    return m_Read != nullptr ? m_Read(m_Source, destination, count) : 0;
}

PngDecoder::~PngDecoder()
{
    DestroyLibraryState();
}

void PngDecoder::DestroyLibraryState()
{
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    if (png != nullptr)
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    // Cleared so that a second call does nothing, as when the destructor runs after Decode or a
    // failure has already destroyed the state.
    m_Png = m_Info = nullptr;
}

void PngDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    png_structp png = png_create_read_struct("1.6.10", nullptr, nullptr, nullptr);
    m_Png = png;
    if (png == nullptr)
        return Fail();
    png_infop info = png_create_info_struct(png);
    m_Info = info;
    if (info == nullptr)
    {
        DestroyLibraryState();
        return Fail();
    }
    // Decode sets its own recovery point again, because a jump into a method that has returned is
    // undefined.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        DestroyLibraryState();
        return Fail();
    }
    png_set_read_fn(png, this, &ReadPNGData);
    // Stops before the pixel data, leaving the struct placed for Decode to go on.
    png_read_info(png, info);
    m_Width = int(png_get_image_width(png, info));
    m_Height = int(png_get_image_height(png, info));
}

// Needs a successful ReadHeader, and pixels with room for m_Height rows of rowBytes, each at least
// m_Width * 4 bytes. The transformations below bring every PNG type to four 8-bit channels.
void PngDecoder::Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int32_t format)
{
    if (m_Failed)
        return;
    if (format != 4 && format != 5 && format != 14)
    {
        DestroyLibraryState();
        return Fail();
    }
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    // Allocated before the recovery point, so that a library error can free them.
    png_bytep* rows = static_cast<png_bytep*>(ZELKO_MALLOC_NULL(kMemTempAlloc, sizeof(png_bytep) * size_t(m_Height > 0 ? m_Height : 1)));
    if (rows == nullptr)
    {
        DestroyLibraryState();
        return Fail();
    }
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        ZELKO_FREE(kMemTempAlloc, rows);
        DestroyLibraryState();
        return Fail();
    }
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // A transparency chunk becomes an alpha channel below, so it counts as one: taken by the
    // colour type alone, a grey or palette image with the chunk would keep its alpha last in ARGB32.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_strip_16(png);
    png_set_packing(png);
    // Chunks with a wrong checksum are used without a warning, so slightly damaged files still
    // load.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Samples are adjusted only when the file states its gamma; otherwise they pass through
    // unchanged.
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) != 0)
        png_set_gamma(png, 2.0, fileGamma);
    if (format == 14)
        png_set_bgr(png);
    // Format 5 puts alpha first: 10, 20, 30 with alpha 40 becomes 40, 10, 20, 30, and without
    // alpha 255, 10, 20, 30. Format 4 gives 10, 20, 30, 255 for the opaque pixel and format 14
    // gives 30, 20, 10, 255.
    if (format == 5)
    {
        if (hasAlpha)
            png_set_swap_alpha(png);
        else
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    else if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Fixes the transformations, so they must all be set by now; only after it does the row size
    // below describe the output.
    png_read_update_info(png, info);
    // Every path above gives four bytes a pixel; anything else would overrun the rows.
    if (png_get_rowbytes(png, info) != size_t(m_Width) * 4)
        png_error(png, "Unexpected row layout");
    // With four rows and a flip, file row 0 goes to memory row 3 and row 3 to row 0.
    for (int i = 0; i < m_Height; ++i)
        rows[i] = pixels + size_t(flipVertically ? m_Height - 1 - i : i) * size_t(rowBytes);
    png_read_image(png, rows);
    // Reads the chunks after the pixels; an error there still fails the decode, although the rows
    // are already filled.
    png_read_end(png, nullptr);
    ZELKO_FREE(kMemTempAlloc, rows);
    DestroyLibraryState();
}

// ---- JPEG ----

namespace
{
constexpr size_t kJPEGSourceBytes = 65536;

// The manager must come first, since the callbacks cast the library's src pointer back to this
// struct.
struct JPEGSource
{
    jpeg_source_mgr manager;
    JOCTET* buffer;
    ImageDecoder* decoder;
};

void StartSource(j_decompress_ptr) {}
void EndSource(j_decompress_ptr) {}

// A stream that ends early ends at an inserted end-of-image marker, so the library finishes cleanly.
boolean FillSource(j_decompress_ptr library)
{
    JPEGSource* source = reinterpret_cast<JPEGSource*>(library->src);
    size_t n = source->decoder->ReadSource(source->buffer, kJPEGSourceBytes);
    // A short read leaves n at 65535 at most, so the marker's second byte falls at index 65536 at
    // the latest, within the two extra bytes ReadHeader allocates.
    if (n < kJPEGSourceBytes)
    {
        source->buffer[n] = 0xFF;
        source->buffer[n + 1] = JPEG_EOI;
        n += 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

void SkipSource(j_decompress_ptr library, long count)
{
    if (count <= 0)
        return;
    JPEGSource* source = reinterpret_cast<JPEGSource*>(library->src);
    size_t n = size_t(count);
    // Skipping 300 bytes with 100 buffered leaves 200 to skip after the refill. Each refill yields
    // at least the two marker bytes, so the loop ends even when the skip runs past the data.
    while (n > source->manager.bytes_in_buffer)
    {
        n -= source->manager.bytes_in_buffer;
        FillSource(library);
    }
    source->manager.next_input_byte += n;
    source->manager.bytes_in_buffer -= n;
}

}

struct JpegDecoder::State
{
    jpeg_decompress_struct library;
    JPEGErrors errors;
    // True while the library object exists, so Release destroys it once and can be called again
    // freely.
    bool created;
};

JpegDecoder::JpegDecoder() : m_State(static_cast<State*>(ZELKO_MALLOC(kMemTempAlloc, sizeof(State))))
{
    // The state is raw memory without constructor or destructor calls, so its members must stay
    // plain data for which all zeros is a valid start.
    std::memset(m_State, 0, sizeof(State));
}

JpegDecoder::~JpegDecoder()
{
    Release();
    ZELKO_FREE(kMemTempAlloc, m_State);
}

void JpegDecoder::Release()
{
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->library);
    m_State->created = false;
}

void JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    jpeg_decompress_struct& library = m_State->library;
    // Set before the create call, which may already fail and jump to the recovery point below.
    library.err = UseJPEGErrors(m_State->errors);
    if (setjmp(m_State->errors.recovery) != 0)
    {
        Release();
        return Fail();
    }
    jpeg_create_decompress(&library);
    m_State->created = true;
    // Both allocations come from the library's permanent pool and are freed by
    // jpeg_destroy_decompress, so nothing else may free them.
    JPEGSource* source = static_cast<JPEGSource*>((*library.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&library), JPOOL_PERMANENT,
                                                                              sizeof(JPEGSource)));
    source->buffer = static_cast<JOCTET*>((*library.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&library), JPOOL_PERMANENT,
                                                                      kJPEGSourceBytes + 2));
    source->decoder = this;
    source->manager.init_source = &StartSource;
    source->manager.fill_input_buffer = &FillSource;
    source->manager.skip_input_data = &SkipSource;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &EndSource;
    // An empty buffer makes the library call FillSource for its first byte.
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    library.src = &source->manager;
    if (jpeg_read_header(&library, TRUE) != JPEG_HEADER_OK || library.image_height == 0)
    {
        Release();
        return Fail();
    }
    m_Width = int(library.image_width);
    m_Height = int(library.image_height);
}

void JpegDecoder::Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int32_t format)
{
    if (m_Failed)
        return;
    jpeg_decompress_struct& library = m_State->library;
    J_COLOR_SPACE space;
    // Formats 3 and 8 write three bytes a pixel, the others four with alpha set to 255; rowBytes
    // must leave room for that.
    switch (format)
    {
        case 3: space = JCS_RGB; break;
        case 4: space = JCS_EXT_RGBA; break;
        case 5: space = JCS_EXT_ARGB; break;
        case 8: space = JCS_EXT_BGR; break;
        case 14: space = JCS_EXT_BGRA; break;
        default:
            Release();
            return Fail();
    }
    if (setjmp(m_State->errors.recovery) != 0)
    {
        Release();
        return Fail();
    }
    // Has to fall between jpeg_read_header, which chooses a default output space, and
    // jpeg_start_decompress, which fixes it.
    library.out_color_space = space;
    jpeg_start_decompress(&library);
    while (library.output_scanline < library.output_height && int(library.output_scanline) < m_Height)
    {
        // Taken before the read, which advances output_scanline. With a height of 4 and a flip,
        // scanline 0 goes to memory row 3.
        const int k = int(library.output_scanline);
        JSAMPROW row = pixels + size_t(flipVertically ? m_Height - 1 - k : k) * size_t(rowBytes);
        jpeg_read_scanlines(&library, &row, 1);
    }
    jpeg_finish_decompress(&library);
    Release();
}
