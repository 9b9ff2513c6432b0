/*
 * Copies, converts, scales, clears and flips pixel rectangles by running span kernels found in
 * static tables, so the tables must be filled before the first lookup. BlitImage is the hub: it
 * picks a plain row copy, a conversion, a floating-point blit or a scaled integer blit from the
 * sizes, formats and mode. The offset and flipped entry points only build other views of the same
 * pixels and pass them on to it. Formats without a direct kernel go through an intermediate one,
 * ARGB32 or RGBAFloat. Working buffers live for one call, so apart from the tables nothing is
 * shared between calls.
 */
#include "Runtime/Graphics/ImageBlitter.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PixelFormatConversions.h"
#include "Runtime/Graphics/ScalingKernels.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/TextFormatting.h"

// ---- Tables and lookups ----

void InitBlitterTables()
{
    FillBlitConversionTables();
    FillBlitScaleTables();
}

namespace
{
void InitBlitterTablesCallback(void*)
{
    InitBlitterTables();
}

// Declared before the registration that takes it, because statics of one source file are
// constructed in order of declaration.
InitCleanupRegistry::Node s_BlitterTablesNode;
RegisterInitCleanup s_BlitterTablesRegistration(s_BlitterTablesNode, &InitBlitterTablesCallback, nullptr, 0);

// The answer of the lookups below when a format or pixel size is not in their tables.
constexpr BlitKernelRef kNoKernel = {nullptr, {nullptr}};

// The bilinear working formats in priority order: the four 32-bit layouts first.
constexpr int32_t kBilinearWorkingFormats[12] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 62, 1001};

// Negative values are refused before the search because the integer list contains a placeholder
// entry that is no real format.
int IntegerIndex(int32_t format)
{
    return format < 0 ? -1 : FindBlitFormatIndex(kBlitIntegerFormats, kBlitIntegerFormatCount, format);
}

int FloatIndex(int32_t format)
{
    return FindBlitFormatIndex(kBlitFloatFormats, kBlitFloatFormatCount, format);
}
}

bool IsBlitFloatFormat(int32_t format)
{
    return FloatIndex(format) >= 0;
}

// The table is stored row by row: one row per format of listA, each with countB destination
// entries. Source index 2 and destination index 3 with countB 5 select entry 2 * 5 + 3 = 13. The
// table must therefore be filled with the same two lists in the same order.
BlitKernelRef FindKernelInTable(int32_t srcFormat, const int32_t* listA, int countA, int32_t dstFormat, const int32_t* listB, int countB,
                                const BlitKernelRef* table)
{
    const int i = FindBlitFormatIndex(listA, countA, srcFormat);
    const int j = FindBlitFormatIndex(listB, countB, dstFormat);
    if (i < 0 || j < 0)
        return kNoKernel;
    return table[i * countB + j];
}

BlitKernelRef FindIntegerConversionKernel(int32_t srcFormat, int32_t dstFormat)
{
    // The placeholder entry never matches a real format.
    if (srcFormat < 0 || dstFormat < 0)
        return kNoKernel;
    return FindKernelInTable(srcFormat, kBlitIntegerFormats, kBlitIntegerFormatCount, dstFormat, kBlitIntegerFormats, kBlitIntegerFormatCount,
                             gBlitConversionTables.integer);
}

BlitKernelRef FindFloatConversionKernel(int32_t srcFormat, int32_t dstFormat)
{
    return FindKernelInTable(srcFormat, kBlitFloatFormats, kBlitFloatFormatCount, dstFormat, kBlitFloatFormats, kBlitFloatFormatCount,
                             gBlitConversionTables.floats);
}

// Nearest sampling moves whole pixels unchanged, so its kernels depend on the pixel size alone:
// any 4-byte format gets entry 3. Bilinear sampling has to mix channels and needs a kernel per
// format. The entry found may itself be invalid, which the scaled blit answers by switching to
// ARGB32.
BlitKernelRef FindScaleKernel(int32_t format, int mode)
{
    if (mode == 1)
    {
        const int bytes = GetTextureFormatBytesPerPixel(format);
        return bytes >= 1 && bytes <= 4 ? gBlitScaleTables.point[bytes - 1] : kNoKernel;
    }
    const int index = IntegerIndex(format);
    return index < 0 ? kNoKernel : gBlitScaleTables.integerBilinear[index];
}

BlitKernelRef FindArgb32ToFloatKernel(int32_t srcFormat, int32_t dstFormat)
{
    const int index = FloatIndex(dstFormat);
    return srcFormat != kTexFormatARGB32 || index < 0 ? kNoKernel : gBlitConversionTables.argb32ToFloat[index];
}

BlitKernelRef FindFloatToArgb32Kernel(int32_t srcFormat)
{
    const int index = FloatIndex(srcFormat);
    return index < 0 ? kNoKernel : gBlitConversionTables.floatToArgb32[index];
}

BlitKernelRef FindFloatBilinearKernel(int32_t format)
{
    const int index = FloatIndex(format);
    return index < 0 ? kNoKernel : gBlitScaleTables.floatBilinear[index];
}

namespace
{
// ---- Converters ----

// One or two kernels converting spans between two formats; a two-step converter runs the first
// into its own buffer of the intermediate format and the second from there. Lives for one blit
// on one thread; the buffer only grows and is freed with the converter.
class PixelConverter
{
public:
    // A converter without kernels; HasKernels answers false until another one is moved in.
    PixelConverter() = default;
    PixelConverter(BlitKernelRef first) : m_First(first) {}
    PixelConverter(BlitKernelRef first, BlitKernelRef second, uint32_t intermediateBytesPerPixel)
        : m_IsTwoStep(true), m_First(first), m_Second(second), m_TempBytesPerPixel(intermediateBytesPerPixel)
    {
    }
    ~PixelConverter() { delete[] m_TempBuffer; }
    // A copy would share m_TempBuffer and both destructors would free it, so converters can only
    // be moved.
    PixelConverter(const PixelConverter&) = delete;
    PixelConverter& operator=(const PixelConverter&) = delete;
    // The member defaults are applied before the body runs, so the swap hands the other converter
    // a null buffer that its destructor can delete.
    PixelConverter(PixelConverter&& other) noexcept { *this = static_cast<PixelConverter&&>(other); }
    // Swapping passes this converter's old buffer to the other one, whose destructor frees it;
    // nothing leaks and no buffer has two owners.
    PixelConverter& operator=(PixelConverter&& other) noexcept
    {
        std::swap(m_IsTwoStep, other.m_IsTwoStep);
        std::swap(m_First, other.m_First);
        std::swap(m_Second, other.m_Second);
        std::swap(m_TempBuffer, other.m_TempBuffer);
        std::swap(m_TempCapacity, other.m_TempCapacity);
        std::swap(m_TempBytesPerPixel, other.m_TempBytesPerPixel);
        return *this;
    }

    bool HasKernels() const { return m_First.IsValid() && (!m_IsTwoStep || m_Second.IsValid()); }

    // Needs HasKernels to be true. In the two-step case the first kernel keeps the caller's source
    // and writes to the buffer, and the second reads the buffer and keeps the caller's
    // destination, so each span copy replaces only one end and its pixel size.
    void ConvertSpan(const BlitSpan& span)
    {
        if (!m_IsTwoStep)
        {
            m_First(span);
            return;
        }
        EnsureCapacity(span.count);
        BlitSpan first = span;
        first.dst = m_TempBuffer;
        first.dstBytesPerPixel = uint8_t(m_TempBytesPerPixel);
        m_First(first);
        BlitSpan second = span;
        second.src0 = m_TempBuffer;
        second.srcBytesPerPixel = uint8_t(m_TempBytesPerPixel);
        m_Second(second);
    }

private:
    // Growing drops the old contents, which is fine because the first kernel refills the buffer
    // for every span. One zeroed pixel is kept behind the requested ones: 100 pixels of 4 bytes
    // allocate 404 bytes, with the last 4 cleared.
    void EnsureCapacity(uint64_t pixels)
    {
        if (m_TempCapacity >= pixels)
            return;
        delete[] m_TempBuffer;
        m_TempBuffer = new uint8_t[size_t(m_TempBytesPerPixel) * size_t(pixels + 1)];
        std::memset(m_TempBuffer + size_t(pixels) * m_TempBytesPerPixel, 0, m_TempBytesPerPixel);
        m_TempCapacity = pixels;
    }

    bool m_IsTwoStep = false;
    BlitKernelRef m_First = kNoKernel;
    BlitKernelRef m_Second = kNoKernel;
    uint8_t* m_TempBuffer = nullptr;
    // Counted in pixels, without the spare one at the end.
    uint64_t m_TempCapacity = 0;
    uint32_t m_TempBytesPerPixel = 0;
};

// Prefers the direct kernel and otherwise goes through ARGB32, which limits the result to 8 bits
// per channel. Either half of the detour may be missing, so callers must check HasKernels before
// converting.
PixelConverter MakePixelConverter(int32_t srcFormat, int32_t dstFormat)
{
    const BlitKernelRef direct = FindIntegerConversionKernel(srcFormat, dstFormat);
    if (direct.IsValid())
        return PixelConverter(direct);
    return PixelConverter(FindIntegerConversionKernel(srcFormat, kTexFormatARGB32), FindIntegerConversionKernel(kTexFormatARGB32, dstFormat),
                          uint32_t(GetTextureFormatBytesPerPixel(kTexFormatARGB32)));
}

// The detour uses RGBAFloat rather than ARGB32, so values outside 0 to 1 are not cut off by an
// 8-bit step.
PixelConverter MakeFloatConverter(int32_t srcFormat, int32_t dstFormat)
{
    const BlitKernelRef direct = FindFloatConversionKernel(srcFormat, dstFormat);
    if (direct.IsValid())
        return PixelConverter(direct);
    return PixelConverter(FindFloatConversionKernel(srcFormat, kTexFormatRGBAFloat), FindFloatConversionKernel(kTexFormatRGBAFloat, dstFormat),
                          uint32_t(GetTextureFormatBytesPerPixel(kTexFormatRGBAFloat)));
}

// The only kernels from integer to float formats start at ARGB32, so any other source is first
// converted to it. The 4 is the size of an ARGB32 pixel in the buffer between the steps.
PixelConverter MakeToFloatConverter(int32_t srcFormat, int32_t dstFormat)
{
    if (srcFormat == kTexFormatARGB32)
        return PixelConverter(FindArgb32ToFloatKernel(kTexFormatARGB32, dstFormat));
    return PixelConverter(FindIntegerConversionKernel(srcFormat, kTexFormatARGB32), FindArgb32ToFloatKernel(kTexFormatARGB32, dstFormat), 4);
}

// The mirror of the route into float formats: the float source always becomes ARGB32 first, and a
// second kernel follows unless that is already the destination format.
PixelConverter MakeFromFloatConverter(int32_t srcFormat, int32_t dstFormat)
{
    if (dstFormat == kTexFormatARGB32)
        return PixelConverter(FindFloatToArgb32Kernel(srcFormat));
    return PixelConverter(FindFloatToArgb32Kernel(srcFormat), FindIntegerConversionKernel(kTexFormatARGB32, dstFormat), 4);
}

void ReportMissingRoute(int32_t srcFormat, int32_t dstFormat)
{
    ErrorString(Format("Remapping between formats %d -> %d is not supported", int(srcFormat), int(dstFormat)).c_str());
}

// Narrowed to the 8-bit pixel size fields of BlitSpan.
uint8_t BytesPerPixel(int32_t format)
{
    return uint8_t(GetTextureFormatBytesPerPixel(format));
}

// Converts the overlapping top-left rectangle row by row.
void ConvertImageRows(const ImageView& src, const ImageView& dst, PixelConverter& converter)
{
    const int width = std::min(src.GetWidth(), dst.GetWidth());
    const int height = std::min(src.GetHeight(), dst.GetHeight());
    BlitSpan span = {};
    span.dstBytesPerPixel = BytesPerPixel(dst.GetFormat());
    span.srcBytesPerPixel = BytesPerPixel(src.GetFormat());
    span.count = uint64_t(width);
    // GetRow applies the signed pitch, so flipped views need no special handling here.
    for (int y = 0; y < height; ++y)
    {
        span.dst = dst.GetRow(y);
        span.src0 = src.GetRow(y);
        converter.ConvertSpan(span);
    }
}

// Converts with the converter when it has every kernel; otherwise reports the route.
bool ConvertWith(PixelConverter converter, const ImageView& src, const ImageView& dst)
{
    // Checked before the first row, so an unsupported pair leaves the destination untouched.
    if (!converter.HasKernels())
    {
        ReportMissingRoute(src.GetFormat(), dst.GetFormat());
        return false;
    }
    ConvertImageRows(src, dst, converter);
    return true;
}

// Both views must have the same format, since the pixel size is taken from the source alone. Only
// the overlapping top-left rectangle is copied and the padding behind each row stays as it was.
void CopyImageRows(const ImageView& src, const ImageView& dst)
{
    const int width = std::min(src.GetWidth(), dst.GetWidth());
    const int height = std::min(src.GetHeight(), dst.GetHeight());
    const size_t rowBytes = size_t(width) * size_t(GetTextureFormatBytesPerPixel(src.GetFormat()));
    if (width <= 0 || height <= 0)
        return;
    // Whole images whose rows lie back to back on both sides move as one block. Above the core's
    // second-level cache the C library moves it with its vector loop, which keeps its speed
    // wherever the two blocks lie; its string-move instruction, which smaller calls get, runs
    // several times slower when the destination starts a few bytes past the source modulo the
    // page size, as two heap blocks easily do. One call also handles overlap in either direction.
    if (size_t(src.GetPitch()) == rowBytes && size_t(dst.GetPitch()) == rowBytes)
    {
        // A flipped view never gets here: its negative pitch becomes a huge size_t that cannot
        // equal rowBytes, so it is copied by the row loop.
        std::memmove(dst.GetRow(0), src.GetRow(0), rowBytes * size_t(height));
        return;
    }
    for (int y = 0; y < height; ++y)
        std::memmove(dst.GetRow(y), src.GetRow(y), rowBytes);
}

// ---- Sample stepping ----

// Start and step of one axis, 16.16 fixed point. The products are formed in 64 bits; sides stay
// below 65536 (checked by the callers), so every position fits 32 bits.
struct AxisSteps
{
    // Position of the first sample; the upper 16 bits are the source pixel, the lower 16 the
    // weight of its right or lower neighbour.
    uint32_t start;
    uint32_t step;
};

// Shrinking samples at pixel centres: from 4 to 2 the step is 131072 and the start 65536 - 32768 =
// 32768, giving positions 0.5 and 2.5, each halfway between two pixels. Otherwise the first and
// last pixels of both sides are lined up: from 2 to 3 the step is 32768, giving 0, 0.5 and 1.
// Rounding down keeps the last position from passing s - 1, and max avoids dividing by zero for a
// single destination pixel.
AxisSteps BilinearSteps(int s, int d)
{
    if (d < s)
    {
        const uint32_t step = uint32_t(uint64_t(s) * 65536u / uint64_t(d));
        return AxisSteps{step / 2 - 32768u, step};
    }
    return AxisSteps{0, uint32_t(uint64_t(s - 1) * 65536u / uint64_t(std::max(d - 1, 1)))};
}

// Starts half a step in, so each sample is the middle of the stretch it stands for. From 4 to 2
// pixels the positions are 1 and 3; from 2 to 4 they are 0.25, 0.75, 1.25 and 1.75, which pick
// pixels 0, 0, 1 and 1. The last position stays below s, so no clamping is needed.
AxisSteps PointSteps(int s, int d)
{
    const uint32_t step = uint32_t(uint64_t(s) * 65536u / uint64_t(d));
    return AxisSteps{step / 2, step};
}

// 65535 * 65536 is 4294901760 and still fits 32 bits; a side of 65536 would wrap to 0.
constexpr int kMaxScaledSide = 65535;

bool CheckScaledSizes(const ImageView& src, const ImageView& dst)
{
    if (src.GetWidth() <= kMaxScaledSide && src.GetHeight() <= kMaxScaledSide && dst.GetWidth() <= kMaxScaledSide &&
        dst.GetHeight() <= kMaxScaledSide)
        return true;
    ErrorString(
        Format("Cannot scale images of %d x %d to %d x %d pixels", src.GetWidth(), src.GetHeight(), dst.GetWidth(), dst.GetHeight()).c_str());
    return false;
}

// Runs a scaling kernel over one destination row. The samples that fall on the last source
// pixel (enlarging, where their right neighbour has weight 0) read that pixel and a zero pixel
// from a copy, so no kernel reads past the end of a source row.
void RunScaleKernel(const BlitKernelRef& kernel, const BlitSpan& span, int srcWidth, bool bilinear)
{
    const uint32_t last = uint32_t(srcWidth - 1) << 16;
    // Counts the leading samples that lie left of the last source pixel and can be handed to the
    // kernel directly. Nearest sampling reads no neighbour, so all its samples qualify.
    uint64_t inside = span.count;
    if (bilinear)
    {
        // A source one pixel wide has last = 0, so every sample goes to the tail. Otherwise the
        // distance to the last pixel is divided by the step, rounding up: from 2 to 3 pixels
        // (65536 + 32767) / 32768 = 2 samples are inside and one is left over.
        if (span.xStart >= last)
            inside = 0;
        else if (span.xStep != 0)
            inside = std::min<uint64_t>(span.count, (uint64_t(last - span.xStart) + span.xStep - 1) / span.xStep);
    }
    if (inside == span.count)
    {
        kernel(span);
        return;
    }
    if (inside > 0)
    {
        BlitSpan head = span;
        head.count = inside;
        kernel(head);
    }
    const size_t bytes = span.srcBytesPerPixel;
    // Room for two pixels of up to 16 bytes each: the last source pixel and the zero one to its
    // right, which the kernel may load but weights with 0.
    alignas(16) uint8_t row0[32] = {}, row1[32] = {};
    std::memcpy(row0, span.src0 + size_t(srcWidth - 1) * bytes, bytes);
    std::memcpy(row1, span.src1 + size_t(srcWidth - 1) * bytes, bytes);
    BlitSpan tail = span;
    tail.dst += inside * span.dstBytesPerPixel;
    tail.src0 = row0;
    tail.src1 = row1;
    tail.count = span.count - inside;
    // Subtracting last turns the last source pixel into pixel 0 of the small copies. In the 2 to 3
    // example this is 2 * 32768 - 65536 = 0.
    tail.xStart = uint32_t(span.xStart + uint32_t(inside) * span.xStep) - last;
    kernel(tail);
}

// ---- Scaled integer blit ----

int32_t ChooseWorkingFormat(const ImageView& src, const ImageView& dst, int mode)
{
    if (src.GetFormat() == dst.GetFormat())
        return src.GetFormat();
    if (mode == 1)
        return src.GetWidth() > dst.GetWidth() ? src.GetFormat() : dst.GetFormat();
    for (int32_t format : kBilinearWorkingFormats)
        if (format == src.GetFormat() || format == dst.GetFormat())
            return format;
    return -1;
}

// Converted source rows, keyed by their row index, in one or two buffers.
struct SourceRowCache
{
    // Point into the allocation of the running blit, which frees them.
    uint8_t* buffers[2];
    // Source row held by each buffer, -1 while it is empty.
    int rows[2];
    int count;

    // Returns the converted row, converting it only if no buffer holds it. The keep argument names
    // the other row the caller needs for the same output row, which must not be overwritten.
    uint8_t* Fetch(int row, int keep, const ImageView& src, PixelConverter& converter, uint8_t workingBytes)
    {
        for (int b = 0; b < count; ++b)
            if (rows[b] == row)
                return buffers[b];
        // With rows 0 and 1 cached and rows 1 and 2 wanted, row 1 is found in buffer 1, and row 2
        // replaces row 0 in buffer 0. When enlarging, neighbouring output rows thus reuse the
        // conversions.
        const int b = count == 2 && rows[0] == keep ? 1 : 0;
        BlitSpan span = {};
        span.dst = buffers[b];
        span.src0 = src.GetRow(row);
        span.dstBytesPerPixel = workingBytes;
        span.srcBytesPerPixel = BytesPerPixel(src.GetFormat());
        span.count = uint64_t(src.GetWidth());
        converter.ConvertSpan(span);
        rows[b] = row;
        return buffers[b];
    }
};

// Each destination row is made in up to three steps: convert the source rows to a working format,
// scale them in it, then convert the result to the destination format. A side that already has the
// working format is read or written directly.
void BlitScaledIntegerImage(const ImageView& src, const ImageView& dst, int mode)
{
    int32_t working = ChooseWorkingFormat(src, dst, mode);
    BlitKernelRef kernel = working < 0 ? kNoKernel : FindScaleKernel(working, mode);
    if (!kernel.IsValid())
    {
        // No scaling kernel exists for the chosen format, so ARGB32 takes over, which may mean
        // converting at both ends.
        working = kTexFormatARGB32;
        kernel = FindScaleKernel(working, mode);
    }
    const bool convertSource = working != src.GetFormat(), convertDestination = working != dst.GetFormat();
    PixelConverter sourceConverter, destinationConverter;
    if (convertSource)
        sourceConverter = MakePixelConverter(src.GetFormat(), working);
    if (convertDestination)
        destinationConverter = MakePixelConverter(working, dst.GetFormat());
    // Tested before anything is allocated or written, so the early return has nothing to free.
    if ((convertSource && !sourceConverter.HasKernels()) || (convertDestination && !destinationConverter.HasKernels()))
    {
        ReportMissingRoute(src.GetFormat(), dst.GetFormat());
        return;
    }

    const uint8_t workingBytes = BytesPerPixel(working);
    // All buffers share one size, the larger of the row widths that need converting plus a spare
    // pixel. Converting a 100 pixel source for a 40 pixel destination of 4-byte pixels gives 101 *
    // 4 = 404 bytes each.
    const size_t bufferPixels = size_t(std::max(convertSource ? src.GetWidth() : 0, convertDestination ? dst.GetWidth() : 0)) + 1;
    const size_t bufferBytes = bufferPixels * workingBytes;
    // Bilinear filtering needs two converted source rows at the same time, nearest sampling one.
    const int sourceBuffers = convertSource ? (mode == 2 ? 2 : 1) : 0;
    const int buffers = sourceBuffers + (convertDestination ? 1 : 0);
    uint8_t* rowBuffers = buffers > 0 ? new uint8_t[bufferBytes * size_t(buffers)] : nullptr;
    if (rowBuffers != nullptr)
        std::memset(rowBuffers, 0, bufferBytes * size_t(buffers));
    SourceRowCache cache = {{rowBuffers, rowBuffers + (sourceBuffers == 2 ? bufferBytes : 0)}, {-1, -1}, sourceBuffers};
    // Source buffers come first in the allocation and the destination row behind them.
    uint8_t* destinationBuffer = convertDestination ? rowBuffers + bufferBytes * size_t(sourceBuffers) : nullptr;

    const bool bilinear = mode == 2;
    const AxisSteps xs = bilinear ? BilinearSteps(src.GetWidth(), dst.GetWidth()) : PointSteps(src.GetWidth(), dst.GetWidth());
    const AxisSteps ys = bilinear ? BilinearSteps(src.GetHeight(), dst.GetHeight()) : PointSteps(src.GetHeight(), dst.GetHeight());
    BlitSpan span = {};
    span.dstBytesPerPixel = workingBytes;
    span.srcBytesPerPixel = workingBytes;
    span.count = uint64_t(dst.GetWidth());
    span.xStart = xs.start;
    span.xStep = xs.step;
    BlitSpan output = {};
    output.src0 = destinationBuffer;
    output.srcBytesPerPixel = workingBytes;
    output.dstBytesPerPixel = BytesPerPixel(dst.GetFormat());
    output.count = uint64_t(dst.GetWidth());
    uint32_t y = ys.start;
    // The step added after the last row can wrap around; that is defined for unsigned values, and
    // the result is not read.
    for (int i = 0; i < dst.GetHeight(); ++i, y += ys.step)
    {
        const int r0 = int(y >> 16);
        // The last source row serves as its own lower neighbour, so the mix gives that row back
        // and nothing below the image is read.
        const int r1 = r0 + 1 < src.GetHeight() ? r0 + 1 : r0;
        const uint8_t* row0 = src.GetRow(r0);
        const uint8_t* row1 = src.GetRow(r1);
        if (convertSource)
        {
            row0 = cache.Fetch(r0, r1, src, sourceConverter, workingBytes);
            // Nearest mode has a single buffer; fetching a second row would overwrite row0.
            row1 = bilinear ? cache.Fetch(r1, r0, src, sourceConverter, workingBytes) : row0;
        }
        span.dst = convertDestination ? destinationBuffer : dst.GetRow(i);
        span.src0 = row0;
        span.src1 = row1;
        span.yWeight = y & 0xFFFF;
        RunScaleKernel(kernel, span, src.GetWidth(), bilinear);
        if (convertDestination)
        {
            output.dst = dst.GetRow(i);
            destinationConverter.ConvertSpan(output);
        }
    }
    delete[] rowBuffers;
}

// ---- Floating-point blits ----

void BlitFloatImageBilinear(const ImageView& src, const ImageView& dst)
{
    // The kernel reads and writes one format, so callers must convert before or after scaling. Two
    // different float formats passed in for scaling stop here.
    ZELKO_FAIL_IF_VOID(src.GetFormat() != dst.GetFormat(), "Bilinear floating-point blitter is not supported for different pixel formats");
    const BlitKernelRef kernel = FindFloatBilinearKernel(src.GetFormat());
    const AxisSteps xs = BilinearSteps(src.GetWidth(), dst.GetWidth());
    const AxisSteps ys = BilinearSteps(src.GetHeight(), dst.GetHeight());
    BlitSpan span = {};
    span.dstBytesPerPixel = BytesPerPixel(dst.GetFormat());
    span.srcBytesPerPixel = span.dstBytesPerPixel;
    span.count = uint64_t(dst.GetWidth());
    span.xStart = xs.start;
    span.xStep = xs.step;
    uint32_t y = ys.start;
    for (int i = 0; i < dst.GetHeight(); ++i, y += ys.step)
    {
        const int r0 = int(y >> 16);
        span.dst = dst.GetRow(i);
        span.src0 = src.GetRow(r0);
        span.src1 = r0 + 1 < src.GetHeight() ? src.GetRow(r0 + 1) : span.src0;
        // Float kernels take the row weight as a fraction: 32768 becomes 0.5, and the value stays
        // below 1.
        SetBlitSpanFloatWeight(span, float(y & 0xFFFF) * (1.0f / 65536.0f));
        RunScaleKernel(kernel, span, src.GetWidth(), true);
    }
}

// At least one of the two formats must be a float format. The flag does not carry the mode, so
// float images are filtered bilinearly for mode 1 as well as mode 2.
void BlitFloatImage(const ImageView& src, const ImageView& dst, bool scaling)
{
    const bool srcFloat = IsBlitFloatFormat(src.GetFormat()), dstFloat = IsBlitFloatFormat(dst.GetFormat());
    if (srcFloat && dstFloat)
    {
        if (scaling)
            BlitFloatImageBilinear(src, dst);
        else
            ConvertWith(MakeFloatConverter(src.GetFormat(), dst.GetFormat()), src, dst);
        return;
    }
    if (dstFloat)
    {
        PixelConverter converter = MakeToFloatConverter(src.GetFormat(), dst.GetFormat());
        if (!scaling)
        {
            ConvertWith(static_cast<PixelConverter&&>(converter), src, dst);
            return;
        }
        if (!converter.HasKernels())
        {
            ReportMissingRoute(src.GetFormat(), dst.GetFormat());
            return;
        }
        // The whole source is converted to the destination's float format first, because the
        // bilinear step needs equal formats. This temporary image has the size of the source.
        OwnedImage converted(src.GetWidth(), src.GetHeight(), dst.GetFormat());
        ConvertImageRows(src, converted, converter);
        BlitFloatImageBilinear(converted, dst);
        return;
    }
    PixelConverter converter = MakeFromFloatConverter(src.GetFormat(), dst.GetFormat());
    if (!scaling)
    {
        ConvertWith(static_cast<PixelConverter&&>(converter), src, dst);
        return;
    }
    if (!converter.HasKernels())
    {
        ReportMissingRoute(src.GetFormat(), dst.GetFormat());
        return;
    }
    // Here filtering comes first, at full float precision and into an image of the destination
    // size, so values are rounded to integers only once, afterwards.
    OwnedImage filtered(dst.GetWidth(), dst.GetHeight(), src.GetFormat());
    BlitFloatImageBilinear(src, filtered);
    ConvertImageRows(filtered, dst, converter);
}

bool IsEmpty(const ImageView& view)
{
    return view.GetData() == nullptr || view.GetWidth() <= 0 || view.GetHeight() <= 0;
}

// Moves no pixels: the view starts at the last row and walks backwards. With 3 rows and a pitch of
// 64 the data pointer moves by 128 and the pitch becomes -64, so row 2 is the original row 0. An
// empty view gives a default view, which the blits ignore.
ImageView FlippedView(const ImageView& view)
{
    ImageView flipped;
    if (IsEmpty(view))
        return flipped;
    flipped.Init(view.GetWidth(), view.GetHeight(), -view.GetPitch(), view.GetFormat(), view.GetRow(view.GetHeight() - 1));
    return flipped;
}
}

// ---- Entry points ----

void BlitImage(const ImageView& src, const ImageView& dst, int mode)
{
    if (IsEmpty(src) || IsEmpty(dst))
        return;
    // Any mode other than 1 and 2 copies just the overlapping rectangle, and equal sizes never
    // count as scaling.
    const bool scaling = (src.GetWidth() != dst.GetWidth() || src.GetHeight() != dst.GetHeight()) && (mode == 1 || mode == 2);
    // Comes before every kernel lookup, so an unscaled copy between equal formats works even if no
    // kernel exists for them.
    if (!scaling && src.GetFormat() == dst.GetFormat())
    {
        CopyImageRows(src, dst);
        return;
    }
    // Must come before the fixed-point steps are computed; unscaled blits have no such limit.
    if (scaling && !CheckScaledSizes(src, dst))
        return;
    if (IsBlitFloatFormat(src.GetFormat()) || IsBlitFloatFormat(dst.GetFormat()))
    {
        BlitFloatImage(src, dst, scaling);
        return;
    }
    if (!scaling)
    {
        ConvertWith(MakePixelConverter(src.GetFormat(), dst.GetFormat()), src, dst);
        return;
    }
    BlitScaledIntegerImage(src, dst, mode);
}

void BlitImageAt(const ImageView& src, const ImageView& dst, int x, int y)
{
    if (IsEmpty(src) || IsEmpty(dst))
        return;
    // 64-bit arithmetic keeps x plus the source width from overflowing for offsets near the int
    // limits.
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    // Right edge minus left edge, both clipped to the destination. With x = -10, a source 100 wide
    // and a destination 50 wide this is min(50, 90) - 0 = 50, and the copy starts at source column
    // left - x = 10. An offset wholly outside gives 0.
    const int64_t width = std::max<int64_t>(0, std::min<int64_t>(dst.GetWidth(), int64_t(x) + src.GetWidth()) - left);
    const int64_t height = std::max<int64_t>(0, std::min<int64_t>(dst.GetHeight(), int64_t(y) + src.GetHeight()) - top);
    if (width == 0 || height == 0)
        return;
    const int64_t dstBytes = GetTextureFormatBytesPerPixel(dst.GetFormat()), srcBytes = GetTextureFormatBytesPerPixel(src.GetFormat());
    ImageView dstRect, srcRect;
    dstRect.Init(int(width), int(height), dst.GetPitch(), dst.GetFormat(), dst.GetData() + top * dst.GetPitch() + left * dstBytes);
    srcRect.Init(int(width), int(height), src.GetPitch(), src.GetFormat(),
                 src.GetData() + (top - y) * src.GetPitch() + (left - x) * srcBytes);
    BlitImage(srcRect, dstRect, 0);
}

void BlitImageFlipped(const ImageView& src, const ImageView& dst, int mode)
{
    BlitImage(FlippedView(src), dst, mode);
}

void BlitImageAtFlipped(const ImageView& src, const ImageView& dst, int x, int y)
{
    BlitImageAt(FlippedView(src), dst, x, y);
}

// ---- Clear and flip ----

namespace
{
// Uses memcpy because a pixel may lie at an unaligned address. Sizes outside 1 to 3 read 4 bytes,
// so the caller has to rule out larger or invalid ones.
uint32_t ReadPixelValue(const uint8_t* p, int bytes)
{
    switch (bytes)
    {
        case 1: return p[0];
        case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
        case 3: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        default: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    }
}

// Stores the bytes in the order ReadPixelValue reads them, so bits that were not changed return to
// their place.
void WritePixelValue(uint8_t* p, int bytes, uint32_t value)
{
    switch (bytes)
    {
        case 1: p[0] = uint8_t(value); return;
        case 2: { const uint16_t v = uint16_t(value); std::memcpy(p, &v, 2); return; }
        case 3: p[0] = uint8_t(value); p[1] = uint8_t(value >> 8); p[2] = uint8_t(value >> 16); return;
        default: std::memcpy(p, &value, 4); return;
    }
}

// The byte placed with its top bit on the field's top bit, masked to the field.
uint32_t PlaceInField(uint8_t byte, uint32_t mask)
{
    // __builtin_clz is undefined for 0, and a format may lack the channel.
    if (mask == 0)
        return 0;
    const int top = 31 - __builtin_clz(mask);
    // For the mask 0xF800 the top bit is 15, so 0xFF is shifted left by 8 to 0xFF00 and masked to
    // 0xF800. For the mask 0x000F the top bit is 3, so 0xAB is shifted right by 4 to 0x0A.
    const uint32_t placed = top >= 7 ? uint32_t(byte) << (top - 7) : uint32_t(byte) >> (7 - top);
    return placed & mask;
}
}

void ClearImage(const ImageView& view, const ColorRGBA32& color, uint32_t channelMask)
{
    if (IsEmpty(view))
        return;
    const int32_t format = view.GetFormat();
    ZELKO_FAIL_IF_VOID(IsBlitFloatFormat(format), "Clearing float images not supported in player");
    // Formats without channel fields (YUY2) have no descriptor of their own.
    if (IntegerIndex(format) < 0)
        return;
    const PixelFormatDescriptor& d = GetPixelFormatDescriptor(format);
    // The bits that may change. Asking for alpha alone in a format without alpha gives 0, and the
    // clear ends before touching a pixel.
    const uint32_t write = ((channelMask & 1u) != 0 ? d.red.mask | d.green.mask | d.blue.mask : 0u) | ((channelMask & 2u) != 0 ? d.alpha.mask : 0u);
    const uint32_t value = PlaceInField(color.r, d.red.mask) | PlaceInField(color.g, d.green.mask) | PlaceInField(color.b, d.blue.mask) |
                           PlaceInField(color.a, d.alpha.mask);
    const int bytes = GetTextureFormatBytesPerPixel(format);
    if (write == 0 || bytes < 1 || bytes > 4)
        return;
    for (int y = 0; y < view.GetHeight(); ++y)
    {
        uint8_t* p = view.GetRow(y);
        // Each pixel is read, changed and written back so that the bits of unselected channels
        // survive.
        for (int x = 0; x < view.GetWidth(); ++x, p += bytes)
            WritePixelValue(p, bytes, (ReadPixelValue(p, bytes) & ~write) | (value & write));
    }
}

void FlipImageInPlace(const ImageView& view)
{
    if (view.GetData() == nullptr || view.GetWidth() <= 0 || view.GetHeight() < 2)
        return;
    const int32_t format = view.GetFormat();
    const int bytes = GetTextureFormatBytesPerPixel(format);
    // Half formats swap 2-byte elements and 32-bit float formats 4-byte ones; every other format
    // whole pixels of 1 to 4 bytes. Swapping every element of two rows exchanges their bytes.
    const bool floatElements = IsBlitFloatFormat(format) && format != kTexFormatRGB9e5Float;
    if (!floatElements && (bytes < 1 || bytes > 4))
        return;
    // Only the pixels are exchanged; padding between rows stays where it is.
    const size_t rowBytes = size_t(view.GetWidth()) * size_t(bytes);
    // Rows are swapped in pieces through this stack buffer, so no heap memory is needed: a
    // 600-byte row takes pieces of 256, 256 and 88 bytes.
    uint8_t buffer[256];
    // The two rows move towards each other and stop when they meet, which leaves the middle row of
    // an odd height in place.
    for (int top = 0, bottom = view.GetHeight() - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = view.GetRow(top);
        uint8_t* b = view.GetRow(bottom);
        for (size_t done = 0; done < rowBytes; done += sizeof(buffer))
        {
            const size_t n = std::min(rowBytes - done, sizeof(buffer));
            std::memcpy(buffer, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, buffer, n);
        }
    }
}
