/*
 * Turns shader blobs or plain source into Metal functions and render pipelines, and writes
 * serialized parameter values into constant buffers. Creation stores the source and entry name and
 * compiles the plain variant at once; GetFunction compiles further variants on demand, one per
 * remap value, and keeps them. A tessellated vertex function also brings a patch kernel from the
 * same library, along with the group size that the tessellated draw relies on. Pipelines are
 * created on the first request for a key and kept until the program is destroyed.
 */
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include <cstring>
#include <string>
#include <string_view>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/ConstantBufferSetMetal.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalRenderPipeline.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Returns false and leaves word untouched when the blob ends first, so callers can preset a
// default. The copy allows any alignment of the offset.
bool ReadBlobWord(const uint8_t* blob, size_t length, size_t at, uint32_t& word)
{
    if (at + 4 > length)
        return false;
    memcpy(&word, blob + at, 4);
    return true;
}

// Converted bytes of a parameter's values: stack memory up to 1999 bytes, a temporary block above.
class ConvertedValues
{
public:
    explicit ConvertedValues(size_t size) : m_Bytes(size < sizeof(m_Local) ? m_Local : static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempAlloc, size))) {}
    ~ConvertedValues()
    {
        if (m_Bytes != m_Local)
            ZELKO_FREE(kMemTempAlloc, m_Bytes);
    }
    // A copy would point into the other object's local array or free its temporary block twice.
    ConvertedValues(const ConvertedValues&) = delete;
    ConvertedValues& operator=(const ConvertedValues&) = delete;
    uint8_t* Get() const { return m_Bytes; }

private:
    uint8_t m_Local[2000];
    uint8_t* m_Bytes;
};

// Has to agree with what ConvertValue writes for the same type, since ApplyParameters sizes its
// block and steps its output by this value.
size_t BytesPerValue(int32_t dataType)
{
    return dataType == 2 ? 1 : dataType == 3 || dataType == 4 ? 2 : 4;
}

// Parameter streams carry every value as a float; this stores it in the type the constant buffer
// holds. Types without a case of their own become 32-bit integers.
void ConvertValue(float value, int32_t dataType, uint8_t* out)
{
    switch (dataType)
    {
        case 0:
            memcpy(out, &value, 4);
            break;
        case 2:
            out[0] = value != 0.0f ? 1 : 0;
            break;
        case 3:
        {
            const uint16_t half = FloatToHalf(value);
            memcpy(out, &half, 2);
            break;
        }
        case 4:
        {
            // Keeps the low 16 bits, which suits signed and unsigned targets alike: -1 gives
            // 0xFFFF, while 70000 gives 4464.
            const uint16_t low = uint16_t(uint32_t(SaturatingFloatToInt32(value)) & 0xFFFFu);
            memcpy(out, &low, 2);
            break;
        }
        default:
        {
            const int32_t integer = SaturatingFloatToInt32(value);
            memcpy(out, &integer, 4);
            break;
        }
    }
}
}

// The map finds pipelines by key and the array owns them. Keys are compared as raw memory, so any
// padding bytes in a PipeKey have to be set consistently.
struct GpuProgramMetal::PipelineCache
{
    GfxDoubleCache<metal::PipeKey, metalsw::MTLRenderPipelineState*, GfxGenericHasher<metal::PipeKey>, MemCmpEqualTo<metal::PipeKey>> cache;
    // Filled by the creator under the cache's lock; one reference each.
    dynamic_array<metalsw::MTLRenderPipelineState*> owned{kMemGfxDevice};
    // Counts creator runs, including those that made no pipeline.
    size_t keys = 0;
};

GpuProgramMetal::GpuProgramMetal() : m_Functions(kMemHashMap), m_Pipelines(ZELKO_NEW(PipelineCache, kMemGfxDevice)())
{
    m_One = 2;
}

// The cache goes first because it holds bare pointers to the pipelines whose references are
// released next.
GpuProgramMetal::~GpuProgramMetal()
{
    m_Pipelines->cache.Clear();
    for (metalsw::MTLRenderPipelineState* state : m_Pipelines->owned)
        metalsw::Release(state);
    ZELKO_DELETE(m_Pipelines, kMemGfxDevice);
    for (const CompiledFunction& compiled : m_Functions)
        metalsw::Release(compiled.function);
    metalsw::Release(m_PatchKernel);
}

// Returns a program even for a blob that cannot be read; it then has neither source nor entry
// name, and GetFunction returns null for it. Program type 23 becomes stage 1, any other type stage
// 2.
GpuProgramMetal* GpuProgramMetal::CreateFromBlob(int programType, const uint8_t* blob, size_t length)
{
    GpuProgramMetal* program = ZELKO_NEW(GpuProgramMetal, kMemGfxDevice)();
    program->m_Stage = programType == 23 ? 1 : 2;
    program->m_Kind = program->m_Stage;
    if (blob == nullptr || length == 0)
        return program;
    uint32_t first = 0;
    if (!ReadBlobWord(blob, length, 0, first))
        return program;
    // Defaults for a blob without the magic word: its first word is the source offset and the
    // entry name begins at byte 4.
    uint32_t magic = 0, entryOffset = 4, version = 0, sourceOffset = first;
    uint32_t tess[4] = {};
    uint32_t patchKernelBuffer = 0;
    if (first == kBlobMagic)
    {
        // The header is read only as far as the blob holds it: without its source offset the
        // blob is not a program; the words after it keep their defaults where it ends first.
        magic = first;
        if (!ReadBlobWord(blob, length, 4, entryOffset) || !ReadBlobWord(blob, length, 8, version) || !ReadBlobWord(blob, length, 12, sourceOffset))
            return program;
        // Four words from byte 16 to 31; a word the blob does not hold stays 0, which GetFunction
        // later replaces with a default for the group size and the largest factor.
        for (int i = 0; i < 4; ++i)
            ReadBlobWord(blob, length, 16 + 4 * size_t(i), tess[i]);
        if (version >= 2)
            ReadBlobWord(blob, length, 32, patchKernelBuffer);
    }
    if (sourceOffset >= length || entryOffset >= length)
        return program;
    // The name is used as a C string below, so its terminating zero must lie inside the blob.
    const void* terminator = memchr(blob + entryOffset, 0, length - entryOffset);
    if (terminator == nullptr)
        return program;
    // The tessellation fields have to be set before the source is compiled, because GetFunction
    // reads them during that compile and fills in the ones that are 0.
    program->m_Magic = magic;
    program->m_EntryNameOffset = entryOffset;
    program->m_Version = version;
    program->m_SourceOffset = sourceOffset;
    program->m_TessPartitionMode = tess[0];
    program->m_TessOutputWinding = tess[1];
    program->m_MaxTessFactor = int32_t(tess[2]);
    program->m_PatchesPerThreadGroup = int32_t(tess[3]);
    program->m_PatchKernelBufferIndex = patchKernelBuffer;
    // The source has no stored length: it runs from its offset to the end of the blob.
    program->CreateFromZuvavoVirSource(programType, reinterpret_cast<const char*>(blob + entryOffset), reinterpret_cast<const char*>(blob + sourceOffset),
                                       length - sourceOffset);
    return program;
}

// Compiles the plain variant right away so that a program that cannot run is marked as not
// supported at creation, not at its first draw.
void GpuProgramMetal::CreateFromZuvavoVirSource(int programType, const char* entryName, const char* source, size_t length)
{
    m_Stage = programType == 23 ? 1 : 2;
    m_Kind = m_Stage;
    m_Source.assign(source, length);
    m_EntryName = entryName != nullptr ? entryName : "";
    if (GetFunction(kNoRemap) == nullptr)
        m_NotSupported = 1;
}

// Takes the stage directly and reports a failed compile through its result instead of setting
// m_NotSupported.
bool GpuProgramMetal::CreateFromSource(int stage, const char* source, size_t length, const char* entryName)
{
    m_Stage = stage;
    m_Kind = stage == 1 ? 1 : 2;
    m_Source.assign(source, length);
    m_EntryName = entryName != nullptr ? entryName : "";
    return GetFunction(kNoRemap) != nullptr;
}

// The returned function is borrowed: m_Functions holds the one reference, so callers must not
// release it. A failed compile leaves no entry, so the next request for that remap compiles again.
metalsw::MTLFunction* GpuProgramMetal::GetFunction(uint64_t remap)
{
    for (const CompiledFunction& compiled : m_Functions)
        if (compiled.remap == remap)
            return compiled.function;
    if (m_Source.empty() && m_EntryName.empty())
        return nullptr;
    metalsw::MTLLibrary* library = CompileLibrary(m_Source.c_str(), m_Source.size(), remap);
    if (library == nullptr)
        return nullptr;
    metalsw::MTLFunction* function = library->newFunctionWithName(m_EntryName.c_str());
    if (function == nullptr)
        PrintfConsole("Metal: Failed to get shader entry point '%s'\n", m_EntryName.c_str());
    else
    {
        m_Functions.push_back(CompiledFunction{remap, function});
        // Runs once per newly compiled variant, for vertex programs whose function declares a
        // patch type on a device with tessellation.
        if (m_Stage == 1 && GraphicsCaps::Instance().metalHasTessellation && function->patchType() != metalsw::MTLPatchTypeNone)
        {
            if (m_PatchesPerThreadGroup == 0)
            {
                const int64_t points = function->patchControlPointCount();
                // Fills a threadgroup with up to 32 control points: 3 per patch gives 10 patches,
                // 4 gives 8. A value from the blob takes precedence.
                m_PatchesPerThreadGroup = points != 0 ? int32_t(32 / points) : 0;
            }
            // No limit given becomes 64, and an odd one is raised to the next even number, so 63
            // also becomes 64.
            if (m_MaxTessFactor == 0)
                m_MaxTessFactor = 64;
            else if ((m_MaxTessFactor & 1) != 0)
                ++m_MaxTessFactor;
            metalsw::MTLFunction* kernel = library->newFunctionWithName("patchKernel");
            if (kernel != nullptr)
            {
                // An earlier variant may have left its kernel here; the newest one replaces it.
                metalsw::Release(m_PatchKernel);
                m_PatchKernel = kernel;
                // Goes with the kernel, which writes separate factors for each patch; without it
                // the draw supplies one constant set.
                m_TessFactorStepFunction = 1;
            }
        }
    }
    // The function remains usable after this reference to its library is given up.
    library->release();
    return function;
}

// The formats are read just when the key is missing, so keys must differ wherever the render pass
// formats do.
metalsw::MTLRenderPipelineState* GpuProgramMetal::GetPipeline(const metal::PipeKey& key, const MetalRenderPassFormats& formats)
{
    metalsw::MTLRenderPipelineState* state = *m_Pipelines->cache.Get(key, [this, &formats](const metal::PipeKey& missing) {
        ++m_Pipelines->keys;
        metalsw::MTLRenderPipelineState* made = CreateMetalRenderPipelineState(missing, formats);
        if (made != nullptr)
            m_Pipelines->owned.push_back(made);
        return made;
    });
    // The extra autoreleased reference keeps the pipeline alive for the caller until the pool
    // drains, even if the program is destroyed before that.
    return metalsw::Autorelease(metalsw::Retain(state));
}

size_t GpuProgramMetal::GetPipelineCount() const
{
    return m_Pipelines->keys;
}

metalsw::MTLFunction* GpuProgramMetal::GetPatchKernel() const
{
    return metalsw::Autorelease(metalsw::Retain(m_PatchKernel));
}

// The caller owns the returned library and must release it; GetFunction does so once it has taken
// its functions.
metalsw::MTLLibrary* GpuProgramMetal::CompileLibrary(const char* text, size_t length, uint64_t remap)
{
    metalsw::MTLDevice* device = GetMetalDevice();
    if (device == nullptr || (text == nullptr && length != 0))
        return nullptr;
    const std::string_view bytes(text != nullptr ? text : "", length);
    metalsw::MTLCompileOptions options;
    // The marker counts wherever it occurs in the text, even inside a comment.
    options.fastMathEnabled = bytes.find("ZELKO_DISABLE_FASTMATH") == std::string_view::npos;
    std::string source;
    if (remap == kNoRemap)
        source.assign(bytes);
    else
    {
        int entries[16];
        // Each entry is 4 bits, inputs in the low half and outputs in the high half.
        // 0x7654321076543210 maps every entry to itself: the lowest digit 0 is input 0, the digit
        // 7 in bits 28 to 31 is input 7.
        for (int i = 0; i < 8; ++i)
        {
            entries[i] = int((remap >> (4 * i)) & 0xF);
            entries[8 + i] = int((remap >> (32 + 4 * i)) & 0xF);
        }
        const core::string prefix = Format("#define XLT_REMAP_I {%d,%d,%d,%d,%d,%d,%d,%d}\n#define XLT_REMAP_O {%d,%d,%d,%d,%d,%d,%d,%d}", entries[0], entries[1],
                                           entries[2], entries[3], entries[4], entries[5], entries[6], entries[7], entries[8], entries[9], entries[10],
                                           entries[11], entries[12], entries[13], entries[14], entries[15]);
        // Exactly the text's bytes follow the prefix: a blob's text has no terminator.
        source.assign(prefix.c_str(), prefix.size());
        source += '\n';
        source.append(bytes);
    }
    // Drains on return and takes autoreleased objects such as the error with it; the library comes
    // from a new method and survives.
    metalsw::NSAutoreleasePool pool;
    metalsw::NSError* error = nullptr;
    metalsw::MTLLibrary* library = device->newLibraryWithSource(source, &options, &error);
    // An error object does not settle the result: the library is returned whatever was reported,
    // so callers test the pointer.
    if (error != nullptr)
    {
        PrintfConsole("%s\n%s\n\n", error->localizedDescription().c_str(), error->localizedFailureReason().c_str());
        size_t start = 0;
        while (start < source.size())
        {
            // Printed line by line with an explicit length, because the lines are not terminated;
            // a last line without a newline ends at the end of the text.
            size_t end = source.find('\n', start);
            if (end == std::string::npos)
                end = source.size();
            PrintfConsole("%.*s\n", int(end - start), source.c_str() + start);
            start = end + 1;
        }
    }
    return library;
}

// The stream holds one section for the loose values and then one per constant buffer in list
// order, each closed by index 0xFFFF. Returns the position after the last section, or null when
// the stream is malformed; values written before the fault was found remain in the buffers.
const uint8_t* GpuProgramMetal::ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* stream, size_t streamSize,
                                                ConstantBufferSetMetal& buffers)
{
    if (stream == nullptr)
        return nullptr;
    const uint8_t* at = stream;
    const uint8_t* const end = stream + streamSize;
    // One section: false when the stream ends early or names a parameter the list lacks.
    auto section = [&](const std::vector<ValueParam>& list, int entry, uint32_t bufferSize) {
        while (true)
        {
            uint32_t header;
            if (end - at < 4)
                return false;
            memcpy(&header, at, 4);
            at += 4;
            // The low half of the header is the parameter's index and the high half its element
            // count: 0x00020003 means two elements of parameter 3.
            const uint32_t index = header & 0xFFFF;
            if (index == 0xFFFF)
                return true;
            if (index >= list.size())
                return false;
            const ValueParam& param = list[index];
            const uint32_t count = header >> 16;
            const bool matrix = (param.flags & 1) != 0;
            // Vectors take 16 bytes in the stream however many columns they have, so a two-column
            // element carries 8 bytes that are skipped.
            const size_t elementBytes = matrix ? 64 : param.colCount == 1 ? 4 : 16;
            const size_t dataBytes = size_t(count) * elementBytes;
            if (size_t(end - at) < dataBytes)
                return false;
            const float* data = reinterpret_cast<const float*>(at);
            at += dataBytes;
            // A negative entry means there is no buffer to write to. The data was stepped over
            // above, so the next header is still found.
            if (entry < 0)
                continue;
            // Values an element writes of its data: a matrix 16, a scalar 1, two columns 2, others 4.
            const size_t perElement = matrix ? 16 : param.colCount == 1 ? 1 : param.colCount == 2 ? 2 : 4;
            const size_t valueBytes = BytesPerValue(param.dataType);
            const size_t size = size_t(count) * perElement * valueBytes;
            // Tested in 64 bits after ruling out a negative index. A value that does not fit is
            // dropped alone, and the rest of the section is still applied.
            if (param.index < 0 || uint64_t(param.index) + size > bufferSize)
            {
                if (!m_ReportedOverflow)
                    ErrorString(Format("Metal: a value of program '%s' lies past the end of its constant buffer; it is dropped", m_Name.c_str()).c_str());
                m_ReportedOverflow = true;
                continue;
            }
            ConvertedValues converted(size);
            uint8_t* out = converted.Get();
            // Input advances by the padded element size and output by the values written. Three
            // two-column floats are read from 48 bytes and packed into 24.
            for (size_t e = 0; e < count; ++e)
                for (size_t v = 0; v < perElement; ++v)
                {
                    float value;
                    memcpy(&value, reinterpret_cast<const uint8_t*>(data) + e * elementBytes + v * 4, 4);
                    ConvertValue(value, param.dataType, out);
                    out += valueBytes;
                }
            buffers.Write(entry, uint32_t(param.index), converted.Get(), uint32_t(size));
        }
    };
    // Loose values are checked and stepped over without being written, which brings the cursor to
    // the first constant buffer.
    if (!section(parameters.GetValueParams(), -1, 0))
        return nullptr;
    // The section has to be read even when Find yields no entry, or the following buffers would be
    // parsed from the wrong position.
    for (const ConstantBufferParam& cb : parameters.GetConstantBuffers())
        if (!section(cb.members, buffers.Find(cb.Key()), cb.size))
            return nullptr;
    return at;
}

GpuProgram* CreateGpuProgramMetal(int programType, const uint8_t* blob, size_t length, GpuProgramCreateRecord& record)
{
    GpuProgramMetal* program = GpuProgramMetal::CreateFromBlob(programType, blob, length);
    // Filled in after creation because compiling does not need them; the tessellated draw reads
    // both when it builds the key of its compute pipeline.
    program->m_VertexInputWord = record.vertexInputWord;
    memcpy(program->m_VertexInputs, record.vertexInputs, sizeof(program->m_VertexInputs));
    if (!record.debugName.empty())
        program->SetName(record.debugName.c_str());
    return program;
}
