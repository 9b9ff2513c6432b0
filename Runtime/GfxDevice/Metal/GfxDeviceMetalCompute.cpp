// The compute side of the Metal device: programs made from Metal source blobs, their pipelines in
// the device's table, a compute encoder begun for each program, its constant buffers, textures
// and buffers bound on the compute stage, and dispatches, direct and indirect.
#include <algorithm>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/ComputeProgramMetal.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
// The thread-group size the blob ends with.
constexpr size_t kThreadGroupBytes = 12;
// A random-write entry of the resources names a texture when this bit of its binding is set.
constexpr uint32_t kRandomWriteTextureBit = 0x80000000u;

// Has the shape m_ConstantBufferSet.BindChanged calls back with. The context must be the device
// that UpdateComputeConstantBuffers passes as `this`, since the cast from void* checks nothing.
void BindComputeStageBuffer(void* context, int stage, int index, MTLBuffer* buffer, uint64_t offset)
{
    static_cast<GfxDeviceMetalBase*>(context)->SetBuffer(stage, index, buffer, offset, false);
}

// The cast does no type check, and a null handle stays null through it, which lets the indirect
// dispatch test the result instead of the argument.
BufferMetal* AsComputeBufferMetal(GfxBuffer* buffer)
{
    return static_cast<BufferMetal*>(buffer);
}
}

// Splits a blob into source text followed by three 32-bit group sizes. A blob of 1012 bytes gives
// a sourceLength of 1000 and reads the sizes from bytes 1000 to 1011. They are copied with memcpy
// because text of arbitrary length leaves them at any alignment. On false both outputs keep the
// caller's values.
bool ReadComputeBlob(const uint8_t* code, size_t size, size_t& sourceLength, uint32_t threadGroupSize[3])
{
    if (code == nullptr || size < kThreadGroupBytes)
        return false;
    sourceLength = size - kThreadGroupBytes;
    memcpy(threadGroupSize, code + sourceLength, kThreadGroupBytes);
    return true;
}

// Compiles the source, looks up its entry point and gets the pipeline from the device's table,
// returning null as soon as one step fails. The library and the function are released here once
// used, so the returned program owns just its pipeline reference.
ComputeProgram* GfxDeviceMetal::CreateNamedComputeProgram(const uint8_t* code, size_t codeSize, const char* name)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if ((caps.shaderCapsFlags & 0x4000u) == 0)
        return nullptr;
    // A blob shorter than its thread-group size holds no source: nothing is compiled.
    size_t sourceLength = 0;
    uint32_t threadGroupSize[3] = {};
    MTLLibrary* library = ReadComputeBlob(code, codeSize, sourceLength, threadGroupSize)
                              ? GpuProgramMetal::CompileLibrary(reinterpret_cast<const char*>(code), sourceLength, GpuProgramMetal::kNoRemap)
                              : nullptr;
    if (library == nullptr)
    {
        PrintfConsole("Metal: Failed to create compute library\n");
        return nullptr;
    }
    MTLFunction* function = library->newFunctionWithName("computeMain");
    library->release();
    if (function == nullptr)
    {
        PrintfConsole("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    if (name != nullptr && caps.metalHasFunctionLabels)
        function->setLabel(name);
    ComputePipelineKey key;
    key.function = function;
    MTLComputePipelineState* pipeline = m_ComputePipelines.GetOrCreate(key);
    function->release();
    if (pipeline == nullptr)
        return nullptr;
    ComputeProgramMetal* program = ZELKO_NEW(ComputeProgramMetal, kMemGfxDevice)();
    // The program takes its own reference, separate from the table's. DestroyComputeProgram
    // removes the table entry first and still compares this pointer afterwards, so it has to
    // outlive that removal.
    program->pipeline = Retain(pipeline);
    memcpy(program->threadGroupSize, threadGroupSize, sizeof(threadGroupSize));
    // In 64 bits: three script-sized factors overflow 32.
    const uint64_t threads = uint64_t(program->threadGroupSize[0]) * program->threadGroupSize[1] * program->threadGroupSize[2];
    const uint64_t maximum = pipeline->maxTotalThreadsPerThreadgroup();
    // Going over the limit is only logged and the program is still returned. With a device maximum
    // of 1024, a group of 32 x 32 x 2 makes 2048 threads and prints the message.
    if (threads > maximum)
        PrintfConsole("Metal: Compute shader (%s) has %llu threads in a threadgroup which is more than the supported max of %llu in this device\n",
                      name != nullptr ? name : "", (unsigned long long)threads, (unsigned long long)maximum);
    return AsComputeProgram(program);
}

// Drops the program from the table and from the device's cached pointers, then gives up its
// pipeline reference and clears the caller's handle. A null handle is ignored, so destroying twice
// through the same variable does nothing the second time.
void GfxDeviceMetal::DestroyComputeProgram(ComputeProgram*& handle)
{
    ComputeProgramMetal* program = AsComputeProgramMetal(handle);
    if (program == nullptr)
        return;
    if (!GraphicsCaps::Instance().metalKeepsAllComputePipelines)
        m_ComputePipelines.Remove(program->pipeline);
    if (m_ComputeProgram == program)
        m_ComputeProgram = nullptr;
    // A pipeline made later may land at the same address. Were the stale pointer kept, it would
    // compare equal to that new pipeline although the encoder had not been given it.
    if (m_LastComputePipeline == program->pipeline)
        m_LastComputePipeline = nullptr;
    Release(program->pipeline);
    ZELKO_DELETE(program, kMemGfxDevice);
    handle = nullptr;
}

// Must come before UpdateComputeResources, which works on m_ComputeProgram. A Metal command buffer
// has one open encoder at a time, so the render pass and any earlier compute encoder are ended
// before the new one begins.
void GfxDeviceMetal::SetComputeProgram(ComputeProgram* handle)
{
    ComputeProgramMetal* program = AsComputeProgramMetal(handle);
    if (program == nullptr)
        return;
    EndPass(true);
    EndComputeEncoder();
    BeginCommandBuffer();
    BeginComputeEncoder();
    InvalidateState();
    m_ComputeProgram = program;
    // A fresh encoder has no pipeline, so the last one set is forgotten even when the same program
    // is chosen again.
    m_LastComputePipeline = nullptr;
}

// The arrays run in parallel: buffer i has sizes[i] bytes at data + offsets[i] and goes to index
// bindings[i]. A negative binding means the program doesn't use that buffer, and it is skipped in
// both loops.
void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, const int*, uint32_t, const void* data, const uint32_t* sizes, const uint32_t* offsets,
                                                  const int* bindings)
{
    if (count <= 0 || sizes == nullptr || offsets == nullptr || bindings == nullptr)
        return;
    // The set takes the program's buffers in place of the draws': the next draw's programs list
    // theirs again.
    bool reset = false;
    for (int i = 0; i < count; ++i)
    {
        if (bindings[i] < 0)
            continue;
        // The reset waits for the first buffer that is really bound. If each binding is negative,
        // the set and the built-in matrices stay as the draws left them.
        if (!reset)
        {
            m_ConstantBufferSet.Reset();
            // The draws' built-in matrices named entries of the set that is gone.
            for (BuiltinMatrixBinding& binding : m_BuiltinMatrices)
                binding = BuiltinMatrixBinding();
            reset = true;
        }
        // The key packs the buffer's position into the low half and its size into the high half,
        // so position 2 with 256 bytes gives 0x0000010000000002. The second loop must build the
        // same key to find the entry again.
        m_ConstantBufferSet.Add(uint64_t(uint32_t(i)) | (uint64_t(sizes[i]) << 32), sizes[i], 0, 0, bindings[i]);
    }
    // With null data the entries are still added and bound, but nothing is written to them.
    for (int i = 0; i < count && data != nullptr; ++i)
        if (bindings[i] >= 0)
        {
            const int entry = m_ConstantBufferSet.Find(uint64_t(uint32_t(i)) | (uint64_t(sizes[i]) << 32));
            m_ConstantBufferSet.Write(entry, 0, static_cast<const uint8_t*>(data) + offsets[i], sizes[i]);
        }
    m_ConstantBufferSet.BindChanged(&BindComputeStageBuffer, this);
    FlushBuffers(0, 0, false);
}

// Binds textures, then random-write textures, then plain buffers and random-write buffers for the
// program chosen by SetComputeProgram. Without a chosen program or an encoder it leaves the
// bindings alone.
void GfxDeviceMetal::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    ComputeProgramMetal* program = m_ComputeProgram;
    if (program == nullptr)
        return;
    BeginCommandBuffer();
    SetComputePipeline(program->pipeline);
    MTLComputeCommandEncoder* encoder = GetComputeEncoder();
    if (encoder == nullptr)
        return;

    // Cleared first so that textures of the previous resource set don't stay bound at units this
    // one leaves out.
    m_TextureBindings.ClearStages(0, 0);
    // A sampler of 0xFFFFFFFF stands for none and is passed on as -1. A zero texture id leaves its
    // unit empty.
    for (const ComputeResourceBindings::Texture& t : bindings.textures)
        if (t.texture != 0)
            m_TextureBindings.SetTexture(0, t.unit, t.sampler == 0xFFFFFFFFu ? -1 : int(t.sampler), TextureID(t.texture));
    // Images share one list with random-write buffers, told apart by the top bit of the binding.
    // 0x80000003 is a texture for unit 3, while a plain 3 is a buffer for index 3, handled by the
    // last loop.
    for (const ComputeResourceBindings::Image& image : bindings.images)
        if ((image.binding & kRandomWriteTextureBit) != 0 && image.idOrHandle != 0)
            m_TextureBindings.SetTexture(0, int(image.binding & ~kRandomWriteTextureBit), -1, TextureID(image.idOrHandle));
    m_TextureBindings.FlushBindings(0, encoder, false);

    // A handle that finds no buffer is skipped. The bound offset adds the allocation's place in
    // the native buffer to the data's place in the allocation, since the native buffer may begin
    // before this data.
    for (const ComputeResourceBindings::Buffer& b : bindings.buffers)
        if (BufferMetal* buffer = FindComputeBuffer(b.handle))
            SetBuffer(0, int(b.binding), buffer->GetNativeBuffer(), uint64_t(buffer->GetAllocation().offset) + buffer->GetDataOffset(), false);
    for (const ComputeResourceBindings::Image& image : bindings.images)
    {
        if ((image.binding & kRandomWriteTextureBit) != 0)
            continue;
        if (BufferMetal* buffer = FindComputeBuffer(image.idOrHandle))
        {
            SetBuffer(0, int(image.binding), buffer->GetNativeBuffer(), uint64_t(buffer->GetAllocation().offset) + buffer->GetDataOffset(), false);
            // Only buffers the program may write are marked with the current command buffer; those
            // in the read list above are not.
            buffer->SetLastContentWriter(m_CommandBuffer);
        }
    }
    FlushBuffers(0, 0, false);
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgram* handle, int x, int y, int z)
{
    ComputeProgramMetal* program = AsComputeProgramMetal(handle);
    if (program == nullptr)
        return;
    // Without resources the program's pipeline has not been set on this encoder yet.
    SetComputePipeline(program->pipeline);
    // Negative counts become 0 before the conversion, because NSUInteger is unsigned and -1 would
    // turn into an enormous group count.
    if (MTLComputeCommandEncoder* encoder = GetComputeEncoder())
        encoder->dispatchThreadgroups(MTLSize{NSUInteger(std::max(x, 0)), NSUInteger(std::max(y, 0)), NSUInteger(std::max(z, 0))},
                                      MTLSize{program->threadGroupSize[0], program->threadGroupSize[1], program->threadGroupSize[2]});
    EndComputeEncoder();
}

// Takes the three group counts from a buffer instead of from arguments. The range is checked
// before the pipeline is set, so a refused call returns with the encoder still open, while a
// dispatch ends it.
void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgram* handle, GfxBuffer* args, uint32_t offset)
{
    ComputeProgramMetal* program = AsComputeProgramMetal(handle);
    BufferMetal* arguments = AsComputeBufferMetal(args);
    if (program == nullptr || arguments == nullptr)
        return;
    // The offset comes from scripts: the three counts must lie in the buffer's data.
    const uint8_t* counts = arguments->DataBytesAt(offset, 12);
    // Twelve bytes are three 32-bit counts. In a buffer of 64 bytes, offset 52 is the last one
    // that fits.
    if (counts == nullptr)
    {
        ErrorString(Format("Metal: indirect dispatch arguments at offset %u leave their buffer of %llu bytes; nothing is dispatched", offset,
                           (unsigned long long)arguments->desc.size)
                        .c_str());
        return;
    }
    SetComputePipeline(program->pipeline);
    const MTLSize threads{program->threadGroupSize[0], program->threadGroupSize[1], program->threadGroupSize[2]};
    if (MTLComputeCommandEncoder* encoder = GetComputeEncoder())
    {
        if (GraphicsCaps::Instance().metalHasIndirectArguments)
            encoder->dispatchThreadgroupsWithIndirectBuffer(arguments->GetNativeBuffer(),
                                                            NSUInteger(arguments->GetAllocation().offset + arguments->GetDataOffset() + offset), threads);
        else
        {
            // Without indirect support the counts are read on the CPU as the dispatch is encoded,
            // so they are the values the buffer's CPU-side bytes hold at that moment.
            uint32_t groups[3];
            memcpy(groups, counts, sizeof(groups));
            encoder->dispatchThreadgroups(MTLSize{groups[0], groups[1], groups[2]}, threads);
        }
    }
    EndComputeEncoder();
}
