/*
 * Writes image views out as PNG, JPEG or OpenEXR bytes and fills textures from PNG or JPEG bytes.
 * EncodeTexture checks the texture, takes a view of its first image and hands it to the encoder of
 * the wanted kind, which brings the pixels into a layout its library accepts and gathers the file
 * in the caller's array through Append. LoadImageIntoTexture runs the other way: the first byte
 * picks a decoder, the decoder writes straight into the texture's memory, and a drawn placeholder
 * stands in when nothing could be decoded. Textures keep their bottom row first and files their
 * top row, so rows are turned over in both directions.
 */
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageDecoder.h"
#include "Modules/ImageConversion/JPEGErrors.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <tinyexr.h>
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The encoders' one way of writing: the array grows to max(needed, capacity x 1.5).
void Append(dynamic_array<uint8_t>& output, const void* data, size_t length)
{
    // With size 4000 and capacity 4096, adding 200 bytes needs 4200, so the array reserves 6144
    // (4096 x 1.5); adding 5000 needs 9000, which is more, so exactly 9000 is reserved. The data
    // must not lie inside output, because reserve may move the storage before the copy.
    const size_t needed = output.size() + length;
    if (needed > output.capacity())
    {
        const size_t grown = output.capacity() + output.capacity() / 2;
        output.reserve(needed > grown ? needed : grown);
    }
    // Taken before the resize, which moves size() on to the end of the new bytes.
    const size_t start = output.size();
    output.resize_uninitialized(needed);
    std::memcpy(output.data() + start, data, length);
}

// libpng calls this for each piece of the file; the io pointer is the output array that WritePNG
// registered.
void AppendToOutput(png_structp png, png_bytep data, png_size_t length)
{
    Append(*static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png)), data, length);
}

// Registered explicitly because libpng replaces a null flush function with its own, which would
// treat the io pointer as a FILE.
void FlushNothing(png_structp) {}

// Kept apart from anything with a destructor: a library error returns here through longjmp.
bool WritePNG(const ImageView& image, int channels, dynamic_array<uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // Two failures share this exit: no info struct, and any libpng error raised by the calls
    // below, for which setjmp answers a second time with a nonzero value. The destroy call accepts
    // a null info. Bytes appended before an error stay in output, so the result is what tells
    // whether it holds a file.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, &AppendToOutput, &FlushNothing);
    // Level 1 favours speed over file size; the pixels are lossless at every level.
    png_set_compression_level(png, 1);
    // The rows are passed to libpng as they lie in memory, so the view must already hold 8-bit RGB
    // for three channels or RGBA for four. EncodeImageToPNG sees to that.
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRow(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}

namespace
{
// The view itself when it is in format, else a copy converted into converted.
const ImageView& InFormat(const ImageView& image, int32_t format, OwnedImage& converted)
{
    // The result refers either to image or to converted, so both must outlive its use; converted
    // stays untouched when the format already matches.
    if (image.GetFormat() == format)
        return image;
    converted.Reformat(image.GetWidth(), image.GetHeight(), format, true);
    CopyImage(image, converted, kImageCopyModeCopy);
    return converted;
}

// JPEG output: the library fills a work buffer, whose full contents are appended each time it
// runs out and whose pending bytes are appended at the end.
constexpr size_t kJPEGWorkBytes = 65535;

// The manager must stay the first member: the library knows only a pointer to it, and the
// callbacks cast that pointer back to the whole struct.
struct JPEGDestination
{
    jpeg_destination_mgr manager;
    uint8_t* buffer;
    dynamic_array<uint8_t>* output;
    // Bytes left in the buffer when the library finished, set by EndJPEGOutput and appended by
    // WriteJPEG.
    size_t pending;
};

// Called by the library from jpeg_start_compress, before it writes its first byte.
void StartJPEGOutput(j_compress_ptr compressor)
{
    JPEGDestination* destination = reinterpret_cast<JPEGDestination*>(compressor->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kJPEGWorkBytes;
}

// The library expects the whole buffer to be taken here, whatever free_in_buffer says, so the full
// 65535 bytes are appended and the buffer starts again from its beginning. TRUE reports the bytes
// as consumed; FALSE would suspend the compression.
boolean EmptyJPEGOutput(j_compress_ptr compressor)
{
    JPEGDestination* destination = reinterpret_cast<JPEGDestination*>(compressor->dest);
    Append(*destination->output, destination->buffer, kJPEGWorkBytes);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kJPEGWorkBytes;
    return TRUE;
}

// Called from jpeg_finish_compress. With 65000 bytes still free, 65535 - 65000 = 535 bytes are
// pending.
void EndJPEGOutput(j_compress_ptr compressor)
{
    JPEGDestination* destination = reinterpret_cast<JPEGDestination*>(compressor->dest);
    destination->pending = kJPEGWorkBytes - destination->manager.free_in_buffer;
}

// Kept apart from anything with a destructor: a library error returns here through longjmp.
bool WriteJPEG(const ImageView& image, int quality, uint8_t* buffer, dynamic_array<uint8_t>& output)
{
    jpeg_compress_struct compressor;
    JPEGErrors errors;
    // Zeroed so that the recovery branch can call jpeg_destroy_compress even when the error came
    // from jpeg_create_compress, before the library had set up its memory manager.
    std::memset(&compressor, 0, sizeof(compressor));
    // The error handler goes in before the create call, which can already report errors through
    // it.
    compressor.err = UseJPEGErrors(errors);
    if (setjmp(errors.recovery) != 0)
    {
        jpeg_destroy_compress(&compressor);
        return false;
    }
    jpeg_create_compress(&compressor);
    JPEGDestination destination;
    destination.manager.init_destination = &StartJPEGOutput;
    destination.manager.empty_output_buffer = &EmptyJPEGOutput;
    destination.manager.term_destination = &EndJPEGOutput;
    destination.buffer = buffer;
    destination.output = &output;
    destination.pending = 0;
    compressor.dest = &destination.manager;
    compressor.image_width = JDIMENSION(image.GetWidth());
    compressor.image_height = JDIMENSION(image.GetHeight());
    // Three bytes a pixel are read from each row, so the view must be RGB24, as EncodeImageToJPG
    // makes it.
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so this follows in_color_space, and the
    // quality follows the defaults, which would otherwise overwrite its tables.
    jpeg_set_defaults(&compressor);
    // FALSE lets quantisation entries exceed 255, which low qualities can produce.
    jpeg_set_quality(&compressor, quality, FALSE);
    jpeg_start_compress(&compressor, TRUE);
    for (int y = image.GetHeight() - 1; y >= 0; --y)
    {
        JSAMPROW row = image.GetRow(y);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    // Correct only after jpeg_finish_compress, whose end callback sets pending. Full buffers have
    // been appended already, so this adds just the tail.
    Append(output, buffer, destination.pending);
    jpeg_destroy_compress(&compressor);
    return true;
}
}

bool EncodeImageToJPG(const ImageView& image, dynamic_array<uint8_t>& output, int quality)
{
    if (!image.IsValid())
        return false;
    OwnedImage converted;
    const ImageView& source = InFormat(image, kTexFormatRGB24, converted);
    // Allocated here and not in WriteJPEG, so the buffer is released on both outcomes, including a
    // library error that jumps out of the compression.
    uint8_t* buffer = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemMallocFree, kJPEGWorkBytes, 16));
    output.clear();
    const bool written = WriteJPEG(source, quality, buffer, output);
    ZELKO_FREE(kMemMallocFree, buffer);
    // A failure part way through may already have appended full work buffers, so the fragment is
    // dropped.
    if (!written)
        output.clear();
    return written && !output.empty();
}

bool EncodeImageToEXR(const ImageView& image, dynamic_array<uint8_t>& output, int flags)
{
    if (!image.IsValid())
        return false;
    // Alpha is judged from the caller's format, before any conversion, and decides both the format
    // converted to and the number of channels written.
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    OwnedImage converted;
    // Formats 20 and 23 are read as they are, with four and three floats a pixel; other formats
    // are converted to one of them first.
    const ImageView& source =
        image.GetFormat() == 20 || image.GetFormat() == 23 ? image : InFormat(image, alpha ? 20 : 23, converted);
    const int width = source.GetWidth(), height = source.GetHeight();
    const int components = source.GetFormat() == 20 ? 4 : 3;
    const int channels = alpha ? 4 : 3;
    // Channel planes in the file's order A, B, G, R, rows from the image's last to its first.
    const size_t planeSize = size_t(width) * size_t(height);
    dynamic_array<float> planes(kMemTempAlloc);
    planes.resize_uninitialized(planeSize * size_t(channels));
    // Indexed by file channel A, B, G, R, giving its position in an RGBA pixel. Without alpha the
    // loop starts at 1, so blue lands in plane 0. In a 2 x 2 RGB image, red (c = 3) of the second
    // pixel in the file's first row goes to planes[(3 - 1) * 4 + 0 * 2 + 1] = planes[9], read from
    // element 1 * 3 + 0 = 3 of the image's last row.
    const int sourceChannel[4] = {3, 2, 1, 0};
    const int first = alpha ? 0 : 1;
    for (int y = 0; y < height; ++y)
    {
        const float* row = reinterpret_cast<const float*>(source.GetRow(height - 1 - y));
        for (int x = 0; x < width; ++x)
            for (int c = first; c < 4; ++c)
                planes[size_t(c - first) * planeSize + size_t(y) * size_t(width) + size_t(x)] = row[x * components + sourceChannel[c]];
    }
    EXRHeader header;
    InitEXRHeader(&header);
    EXRImage exrImage;
    InitEXRImage(&exrImage);
    float* planePointers[4];
    EXRChannelInfo infos[4];
    int pixelTypes[4], requestedTypes[4];
    static const char* const kNames[4] = {"A", "B", "G", "R"};
    for (int c = 0; c < channels; ++c)
    {
        planePointers[c] = planes.data() + size_t(c) * planeSize;
        // Zeroing first also ends the name, since the copy below never touches the last byte of
        // the array.
        std::memset(&infos[c], 0, sizeof(infos[c]));
        std::strncpy(infos[c].name, kNames[c + first], sizeof(infos[c].name) - 1);
        pixelTypes[c] = TINYEXR_PIXELTYPE_FLOAT;
        // The planes are handed over as floats in either case; this chooses only what the file
        // stores, and the library converts to halves while saving.
        requestedTypes[c] = (flags & 1) != 0 ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
    }
    // The image and header only borrow the planes and these local arrays, so tinyexr's own
    // functions for freeing an image or header must not be called on them.
    exrImage.images = reinterpret_cast<unsigned char**>(planePointers);
    exrImage.width = width;
    exrImage.height = height;
    exrImage.num_channels = channels;
    header.num_channels = channels;
    header.channels = infos;
    header.pixel_types = pixelTypes;
    header.requested_pixel_types = requestedTypes;
    // The first matching bit wins: flags 6 gives ZIP, not RLE, and flags 5 gives RLE with float
    // samples.
    header.compression_type = (flags & 2) != 0   ? TINYEXR_COMPRESSIONTYPE_ZIP
                              : (flags & 4) != 0 ? TINYEXR_COMPRESSIONTYPE_RLE
                              : (flags & 8) != 0 ? TINYEXR_COMPRESSIONTYPE_PIZ
                                                 : TINYEXR_COMPRESSIONTYPE_NONE;
    unsigned char* file = nullptr;
    const char* error = nullptr;
    const size_t size = SaveEXRImageToMemory(&exrImage, &header, &file, &error);
    output.clear();
    if (size > 0 && file != nullptr)
        Append(output, file, size);
    // The library allocates the file with malloc, so it goes back through free and not the
    // engine's allocator; a null pointer is fine here.
    free(file);
    if (error != nullptr)
    {
        ErrorString(error);
        // The message belongs to the caller and is freed only after it has been logged.
        FreeEXRErrorMessage(error);
    }
    return !output.empty();
}

bool EncodeImageToPNG(const ImageView& image, dynamic_array<uint8_t>& output)
{
    if (!image.IsValid())
        return false;
    const int32_t format = image.GetFormat();
    // RGB24 is the one format written with three channels; every other format goes out as RGBA.
    const bool hasAlpha = format != kTexFormatRGB24;
    const int32_t fileFormat = hasAlpha ? kTexFormatRGBA32 : kTexFormatRGB24;
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    // A second view, not a copy of the pixels: it shows the caller's image until the conversion
    // below points it at converted, which must therefore live until WritePNG returns.
    ImageView source = image;
    if (format != fileFormat)
    {
        // Four bytes a pixel is enough because a conversion always targets RGBA32: RGB24 is its
        // own file format and skips this block. A 100 x 50 image takes 20000 bytes.
        converted.resize_uninitialized(size_t(image.GetWidth()) * size_t(image.GetHeight()) * 4);
        source.Init(image.GetWidth(), image.GetHeight(), image.GetWidth() * 4, fileFormat, converted.data());
        // Through the pixel readers, which give alpha-only images white colour channels.
        const int bpp = GetTextureFormatBytesPerPixel(format);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                ColorRGBA32 color;
                UnpackPixelToColor32(image.GetRow(y) + intptr_t(x) * bpp, format, color);
                uint8_t* out = source.GetRow(y) + intptr_t(x) * 4;
                out[0] = color.r;
                out[1] = color.g;
                out[2] = color.b;
                out[3] = color.a;
            }
    }
    output.clear();
    // Room for small files at once; a bigger one grows from here in Append, next to at least 6144
    // bytes.
    output.reserve(4096);
    return WritePNG(source, hasAlpha ? 4 : 3, output) && !output.empty();
}

bool EncodeTexture(Texture2D& texture, dynamic_array<uint8_t>& output, ImageEncodingKind kind, int flags)
{
    const int32_t format = texture.GetTextureFormat();
    ZELKO_FAIL_IF_OBJECT(IsCompressedTextureFormat(format), false, texture.GetInstanceID(),
                         "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.");
    ImageView image;
    ZELKO_FAIL_IF_OBJECT(!texture.GetWritableImage(image, 0, 0), false, texture.GetInstanceID(), "Unable to retrieve image reference");
    // Indexed by ImageEncodingKind, so the names must keep the order of its values.
    static const char* const kKindNames[] = {"PNG", "JPG", "EXR"};
    ZELKO_FAIL_IF_OBJECT(kind == kImageEncodingEXR && !IsHDRTextureFormat(format), false, texture.GetInstanceID(),
                         "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.");
    bool encoded = false;
    if (kind == kImageEncodingPNG)
        encoded = EncodeImageToPNG(image, output);
    else if (kind == kImageEncodingJPG)
        encoded = EncodeImageToJPG(image, output, flags);
    else if (kind == kImageEncodingEXR)
        encoded = EncodeImageToEXR(image, output, flags);
    if (!encoded)
        ErrorStringObject(Format("Failed to encode to %s", kKindNames[kind]).c_str(), texture.GetInstanceID());
    return encoded;
}

namespace
{
// Stored rows, row 0 (the image's bottom) first: a white 8 x 8 square with a red question mark.
const char* const kPlaceholderRows[8] = {"...RR...", "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR.."};

// The two failures lead to different ends: kNotDecoded makes LoadImageIntoTexture draw the
// placeholder, while kFailedToAllocate makes it give up and answer false.
enum DecodeResult
{
    kNotDecoded,
    kDecoded,
    kFailedToAllocate
};

// The decoded image in the texture, reusing its data when it already has that size and format.
DecodeResult DecodeIntoTexture(ImageDecoder& decoder, const uint8_t* data, size_t size, Texture2D& texture, int32_t format)
{
    // The reader lives on this stack frame, so the decoder must not read again after this function
    // returns.
    ImageDecoder::MemoryReader reader = {data, size};
    decoder.SetSource(&reader, &ImageDecoder::MemoryReader::Read);
    if (decoder.HasFailed() || decoder.GetWidth() < 1 || decoder.GetHeight() < 1)
        return kNotDecoded;
    // Read before any reallocation, so a texture that had or was created with a mip chain keeps
    // one at its new size.
    const bool mips = (texture.GetCreationFlags() & Texture2D::kFlagMipChain) != 0 || texture.HasMipMap();
    const bool reuse = texture.GetImageData() != nullptr && texture.GetDataWidth() == decoder.GetWidth() &&
                       texture.GetDataHeight() == decoder.GetHeight() && texture.GetTextureFormat() == format;
    // Allocated without a fill, because decoding is about to write the first image.
    if (!reuse && !texture.ValidateAndAllocate(decoder.GetWidth(), decoder.GetHeight(), format,
                                               (mips ? Texture2D::kFlagMipChain : 0) | Texture2D::kFlagNoFill, 1, -1))
        return kFailedToAllocate;
    ImageView view;
    if (!texture.GetWritableImage(view, 0, 0))
        return kNotDecoded;
    // Flipped, so the file's top row lands in the texture's last row. The decoder writes in place:
    // a failure part way leaves the image partly overwritten, and the placeholder then replaces
    // it.
    decoder.Decode(view.GetRow(0), view.GetPitch(), true, format);
    return decoder.HasFailed() ? kNotDecoded : kDecoded;
}

// Draws kPlaceholderRows into a fresh 8 x 8 RGB24 image without mips. Row 0 is "...RR...", so its
// pixels 3 and 4 become 255, 0, 0 and the other six 255, 255, 255.
bool CopyPlaceholder(Texture2D& texture)
{
    if (!texture.ValidateAndAllocate(8, 8, kTexFormatRGB24, 0, 1, -1))
        return false;
    texture.UnshareTextureData();
    ImageView view;
    if (!texture.GetWritableImage(view, 0, 0))
        return false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* p = view.GetRow(y) + x * 3;
            const bool red = kPlaceholderRows[y][x] == 'R';
            p[0] = 255;
            p[1] = red ? 0 : 255;
            p[2] = red ? 0 : 255;
        }
    return true;
}
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    constexpr int32_t kDXT5GraphicsFormat = 101;
    // No compressor is built: a load that asked for compression would leave the texture
    // re-initialised as DXT5 without its pixels, so it is refused before anything changes.
    if (compress && GraphicsCaps::Instance().IsFormatSupported(kDXT5GraphicsFormat, 0))
        return false;
    // Comes before decoding because a reused image is overwritten in place, which must not reach
    // other holders of shared data.
    texture.UnshareTextureData();
    DecodeResult result = kNotDecoded;
    if (data != nullptr && size > 0)
    {
        // Only the first byte picks the decoder; data that merely starts like a JPEG or PNG fails
        // in the decoder and ends as the placeholder, as do null and empty data.
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            result = DecodeIntoTexture(decoder, data, size, texture, kTexFormatRGB24);
        }
        else if (data[0] == 0x89)
        {
            PngDecoder decoder;
            result = DecodeIntoTexture(decoder, data, size, texture, kTexFormatARGB32);
        }
    }
    if (result == kFailedToAllocate)
        return false;
    if (result != kDecoded && !CopyPlaceholder(texture))
        return false;
    const int32_t format = texture.GetTextureFormat();
    if (format >= 10 && format <= 12)
        return false;
    // Last, once the first image is complete: the mips are rebuilt from it, and marking the
    // texture unreadable gives up the pixels written above.
    texture.Apply(true, markNonReadable);
    return true;
}

namespace
{
void NoImageConversionCallback() {}
}

// The module keeps no state: its descriptor lists no types and its callbacks do nothing.
void RegisterImageConversionModule()
{
    GetModuleRegistry().RegisterModule(&GetImageConversionModuleRuntimeTypes(), &NoImageConversionCallback, &NoImageConversionCallback,
                                       &NoImageConversionCallback);
}
