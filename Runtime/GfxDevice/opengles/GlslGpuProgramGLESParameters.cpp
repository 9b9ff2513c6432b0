// Property values into a GLSL program: loose uniforms into its cache, block members into the
// device's constant buffers, textures on to the device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr uint32_t kValuesEnd = 0xFFFF;
constexpr uint32_t kTargetsEnd = 0xFFFFFFFFu;
constexpr size_t kStackBytes = 2000;

// The cache slots a main-list parameter owns.
int SlotsOf(const ValueParam& param)
{
    return int(ProgramValueWords(param));
}

// Conversion room: on the stack up to kStackBytes, else a temporary block freed with it.
class ScratchWords
{
public:
    explicit ScratchWords(size_t count)
    {
        m_Words = count * 4 <= kStackBytes ? m_Stack : static_cast<uint32_t*>(ZELKO_MALLOC(kMemTempAlloc, count * 4));
        memset(m_Words, 0, count * 4);
    }
    ~ScratchWords()
    {
        if (m_Words != m_Stack)
            ZELKO_FREE(kMemTempAlloc, m_Words);
    }
    ScratchWords(const ScratchWords&) = delete;
    ScratchWords& operator=(const ScratchWords&) = delete;
    uint32_t* Get() { return m_Words; }

private:
    uint32_t m_Stack[kStackBytes / 4];
    uint32_t* m_Words;
};

// One float input as the parameter's 32-bit type: integers and bools truncate toward zero.
uint32_t Converted(float value, int dataType)
{
    uint32_t word;
    if (dataType == kShaderParamTypeFloat)
        memcpy(&word, &value, 4);
    else if (!std::isfinite(value))
        word = 0;
    else if (dataType == kShaderParamTypeUInt)
        word = value <= 0.0f ? 0u : value >= 4294967040.0f ? 0xFFFFFFFFu : uint32_t(value);
    else
    {
        const int32_t i = value <= -2147483648.0f ? INT32_MIN : value >= 2147483520.0f ? INT32_MAX : int32_t(value);
        memcpy(&word, &i, 4);
    }
    return word;
}

// Hands use the count elements of columns components each (read inStride floats apart) converted
// to the type, outStride words apart with zeros between. Out of line, so that the float paths,
// which need no conversion room, carry none in their frames.
// Hint measured by bench/GLSLUniformUploadBench.cpp (GLSLUniformUploadChanged).
template<typename Use>
[[gnu::noinline]] void WithConverted(const float* data, int count, int columns, int inStride, int outStride, int dataType, Use&& use)
{
    ScratchWords words{size_t(count) * size_t(outStride)};
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < columns; ++c)
            words.Get()[i * outStride + c] = Converted(data[i * inStride + c], dataType);
    use(words.Get());
}

// Hands use the upper-left 3 x 3 of each 4 x 4 input, 9 floats per element.
// Hint measured by bench/GLSLUniformUploadBench.cpp (GLSLUniformUploadChanged).
template<typename Use>
[[gnu::noinline]] void WithUpperLeft3x3(const float* data, int count, Use&& use)
{
    static const int kUpperLeft[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    ScratchWords words{size_t(count) * 9};
    float* packed = reinterpret_cast<float*>(words.Get());
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 9; ++k)
            packed[i * 9 + k] = data[i * 16 + kUpperLeft[k]];
    use(words.Get());
}

// The word a stream section starts with: a count, or the buffer part's first parameter.
inline uint32_t LeadingWord(const uint8_t* at)
{
    uint32_t word;
    memcpy(&word, at, 4);
    return word;
}

GLESConstantBufferList& ConstantBuffers()
{
    return GfxDeviceGLES::GetCurrent()->GetStateRecord().constantBuffers;
}
}

void GlslGpuProgramGLES::ApplyParameters(uint64_t stamp, const GpuProgramParameters& parameters, const uint8_t* buffer, bool bindConstantBuffers)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (m_Variants.empty() || buffer == nullptr || device == nullptr)
        return;
    // A bind whose loose values all went into the cache in place leaves the main list empty.
    const uint8_t* at = (LeadingWord(buffer) & 0xFFFF) == kValuesEnd ? buffer + 4 : ApplyValueStream(buffer, parameters.GetValueParams(), stamp, -1);
    GLESConstantBufferList& buffers = device->GetStateRecord().constantBuffers;
    for (const ConstantBufferParam& cb : parameters.GetConstantBuffers())
    {
        if (at == nullptr)
            return;
        const int index = buffers.Find(GLESConstantBufferList::MakeKey(uint32_t(cb.nameID), cb.size));
        if (bindConstantBuffers && index >= 0)
            buffers.SetBindIndex(index, cb.bindIndex);
        if (bindConstantBuffers)
            device->NotePassConstantBuffer(cb.nameID, cb.bindIndex, cb.size);
        // A buffer the device does not know takes no values, rather than the cache's.
        at = ApplyValueStream(at, cb.members, stamp, index >= 0 ? index : -2);
    }
    if (at == nullptr)
        return;
    // Most streams carry no textures, buffers or samplers (all those of a property apply): an
    // empty section is stepped over without a call.
    at = LeadingWord(at) == 0 ? at + 4 : ApplyTextureBindings(at, *device, kShaderVertex);
    at = LeadingWord(at) == kTargetsEnd ? at + 4 : ApplyBufferStream(at, parameters);
    if (LeadingWord(at) != 0)
        ApplySamplerBindings(at, *device, kShaderVertex);
}

// Hint measured by bench/GLSLUniformUploadBench.cpp (GLSLUniformUploadChanged).
[[gnu::always_inline]] inline size_t GlslGpuProgramGLES::ApplyValue(uint32_t header, const uint8_t* at, const std::vector<ValueParam>& list,
                                                                    uint64_t stamp, int constantBuffer)
{
    const uint32_t index = header & 0xFFFF;
    const int count = int(header >> 16);
    ZELKO_FAIL_IF(index >= list.size(), kUnknownParameter,
                  "GLSL: a property buffer names a parameter the program does not have; its values are ignored");
    const ValueParam& param = list[index];
    const bool matrix = (param.flags & 1) != 0;
    const size_t bytes = matrix ? size_t(count) * 64 : param.colCount == 1 ? size_t(count) * 4 : size_t(count) * 16;
    // The stream's data are 4-byte aligned floats.
    const float* data = reinterpret_cast<const float*>(at);
    // Arrays of float4 vectors and 4 x 4 matrices also go into the cache as they come.
    const bool asTheyCome = constantBuffer == -1 && param.dataType == kShaderParamTypeFloat &&
                            (matrix ? param.rowCount == 4 && param.colCount == 4 : param.rowCount == 1 && param.colCount == 4);
    if (asTheyCome)
        m_UniformCache.Store(int(index), data, count * (matrix ? 16 : 4), SlotsOf(param), stamp);
    else if (constantBuffer == -1 && count == 1 && !matrix && param.dataType == kShaderParamTypeFloat && param.rowCount == 1 && param.colCount >= 1 &&
             param.colCount <= 4)
    {
        // One float scalar or short vector (a position, a factor): its words are the values,
        // as the scalar and vector setters would store them.
        m_UniformCache.Store(int(index), data, param.colCount, SlotsOf(param), stamp);
    }
    else if (matrix)
        SetMatrixValues(param, int(index), count, data, stamp, constantBuffer);
    else if (param.colCount == 1)
        SetScalarValues(param, int(index), count, data, stamp, constantBuffer);
    else
        SetVectorValues(param, int(index), count, data, stamp, constantBuffer);
    return bytes;
}

const uint8_t* GlslGpuProgramGLES::ApplyValueStream(const uint8_t* at, const std::vector<ValueParam>& list, uint64_t stamp, int constantBuffer)
{
    while (true)
    {
        // The common loose values, one float4 vector or 4 x 4 matrix, go into the cache as they come.
        if (constantBuffer == -1)
            at = m_UniformCache.StoreDirectRun(at, stamp);
        uint32_t header;
        memcpy(&header, at, 4);
        at += 4;
        if ((header & 0xFFFF) == kValuesEnd)
            return at;
        const size_t bytes = ApplyValue(header, at, list, stamp, constantBuffer);
        if (bytes == kUnknownParameter)
            return nullptr;
        at += bytes;
    }
}

void GlslGpuProgramGLES::ApplySheetValuesGeneral(uint64_t stamp, const GpuProgramParameters& parameters, const SheetFillValue* values,
                                                 size_t count, const uint8_t* sheetData)
{
    const std::vector<ValueParam>& list = parameters.GetValueParams();
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* data = sheetData + values[i].from;
        if (!m_UniformCache.StoreDirect(values[i].header, data, stamp) && ApplyValue(values[i].header, data, list, stamp, -1) == kUnknownParameter)
            return;
    }
}

void GlslGpuProgramGLES::SetScalarValues(const ValueParam& param, int entry, int count, const float* data, uint64_t stamp, int constantBuffer)
{
    if (count <= 0)
        return;
    if (constantBuffer == -1)
    {
        // Float scalars are stored as they come: their words are the values.
        if (param.dataType == kShaderParamTypeFloat)
            m_UniformCache.Store(entry, data, count, SlotsOf(param), stamp);
        else
            WithConverted(data, count, 1, 1, 1, param.dataType,
                          [&](const uint32_t* words) { m_UniformCache.Store(entry, words, count, SlotsOf(param), stamp); });
        return;
    }
    if (constantBuffer < 0)
        return;
    if (count < 2)
    {
        const uint32_t word = Converted(data[0], param.dataType);
        ConstantBuffers().SetData(constantBuffer, uint32_t(param.index), &word, 4);
        return;
    }
    // Each element of a scalar array takes its own 16-byte slot.
    WithConverted(data, count, 1, 1, 4, param.dataType, [&](const uint32_t* words) {
        ConstantBuffers().SetData(constantBuffer, uint32_t(param.index), words, uint32_t(count) * 16);
    });
}

void GlslGpuProgramGLES::SetVectorValues(const ValueParam& param, int entry, int count, const float* data, uint64_t stamp, int constantBuffer)
{
    if (count <= 0)
        return;
    const int columns = std::clamp<int>(param.colCount, 1, 4);
    if (constantBuffer == -1)
    {
        if (param.dataType == kShaderParamTypeFloat && (columns == 4 || count == 1))
            m_UniformCache.Store(entry, data, count * (count == 1 ? columns : 4), SlotsOf(param), stamp);
        else
            WithConverted(data, count, columns, 4, columns, param.dataType,
                          [&](const uint32_t* words) { m_UniformCache.Store(entry, words, count * columns, SlotsOf(param), stamp); });
        return;
    }
    if (constantBuffer < 0)
        return;
    const uint32_t size = count == 1 ? uint32_t(columns) * 4 : uint32_t(count) * 16;
    if (param.dataType == kShaderParamTypeFloat)
        ConstantBuffers().SetData(constantBuffer, uint32_t(param.index), data, size);
    else
        WithConverted(data, count, columns, 4, 4, param.dataType,
                      [&](const uint32_t* words) { ConstantBuffers().SetData(constantBuffer, uint32_t(param.index), words, size); });
}

void GlslGpuProgramGLES::SetMatrixValues(const ValueParam& param, int entry, int count, const float* data, uint64_t stamp, int constantBuffer)
{
    if (count <= 0)
        return;
    if (param.rowCount == 4 && param.colCount == 4)
    {
        if (constantBuffer == -1)
            m_UniformCache.Store(entry, data, count * 16, SlotsOf(param), stamp);
        else if (constantBuffer >= 0)
            ConstantBuffers().SetData(constantBuffer, uint32_t(param.index), data, uint32_t(count) * 64);
        return;
    }
    if (param.rowCount != 3 || param.colCount != 3)
        return;
    WithUpperLeft3x3(data, count, [&](const uint32_t* words) {
        if (constantBuffer == -1)
            m_UniformCache.Store(entry, words, count * 9, SlotsOf(param), stamp);
        else if (constantBuffer >= 0)
            ConstantBuffers().SetData(constantBuffer, uint32_t(param.index), words, uint32_t(count) * 36);
    });
}

const uint8_t* GlslGpuProgramGLES::ApplyBufferStream(const uint8_t* at, const GpuProgramParameters& parameters)
{
    // The buffer part: {parameter, buffer handle} pairs up to the end word. A pair binds the
    // device's compute buffer of that handle at the parameter's binding with its counter; handle
    // 0 binds nothing.
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    const std::vector<UAVParam>& buffers = parameters.GetUAVParams();
    while (true)
    {
        uint32_t param;
        memcpy(&param, at, 4);
        at += 4;
        if (param == kTargetsEnd)
            return at;
        uint32_t handle;
        memcpy(&handle, at, 4);
        at += 4;
        if (handle == 0 || param >= buffers.size() || device == nullptr)
            continue;
        const UAVParam& buffer = buffers[param];
        // A counter without a block of its own (index -1) only tracks; buffer samplers carry bit 31.
        const uint32_t bindPoint = buffer.index == -1 ? kComputeBindTrackOnly : uint32_t(buffer.index);
        device->BindComputeBuffer(handle, bindPoint, MakeComputeCounterWord(buffer.words[0], buffer.words[1]), true, false);
    }
}
