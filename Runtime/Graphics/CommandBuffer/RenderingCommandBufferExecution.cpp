// Replaying a buffer's stream on the device: the loop over the commands, each read in place
// after its bytes were checked against the stream's size, and the restore of what the stream may
// have changed.
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Log modes of the execution's messages.
constexpr int kCommandBufferExecutionError = kScriptingError;

// Commands that may run in a buffer executed on another queue than the graphics queue.
bool CommandBufferExecutionSuitsAsyncCompute(uint32_t id)
{
    switch (id)
    {
    case kRenderCommandSetComputeParam:
    case kRenderCommandSetComputeTextureParam:
    case kRenderCommandSetComputeBufferParam:
    case kRenderCommandDispatchCompute:
    case kRenderCommandCopyCounterValue:
    case kRenderCommandCopyTexture:
    case kRenderCommandIssuePluginEvent:
    case kRenderCommandReservedCommand38:
    case kRenderCommandReservedCommand39:
    case kRenderCommandInsertGpuFence:
    case kRenderCommandWaitOnGpuFence:
        return true;
    default:
        return false;
    }
}

// Reads the arguments of one command in place; every read lies within the span the stream's
// size check accepted.
class CommandBufferExecutionArguments
{
public:
    CommandBufferExecutionArguments(const uint8_t* stream, const RenderCommandSpan& span) : m_At(stream + span.arguments) {}
    int32_t Int(size_t offset) const { return Read<int32_t>(offset); }
    float Float(size_t offset) const { return Read<float>(offset); }
    uint8_t Byte(size_t offset) const { return m_At[offset]; }
    Vector4f Vector(size_t offset) const
    {
        Vector4f v;
        std::memcpy(&v, m_At + offset, sizeof(v));
        return v;
    }
    Matrix4x4f Matrix(size_t offset) const
    {
        Matrix4x4f m;
        std::memcpy(&m, m_At + offset, sizeof(m));
        return m;
    }
    GfxDisplayRect Rect(size_t offset) const
    {
        GfxDisplayRect rect;
        rect.x = Int(offset);
        rect.y = Int(offset + 4);
        rect.width = Int(offset + 8);
        rect.height = Int(offset + 12);
        return rect;
    }
    const void* Bytes(size_t offset) const { return m_At + offset; }

private:
    template<class T>
    T Read(size_t offset) const
    {
        T value;
        std::memcpy(&value, m_At + offset, sizeof(T));
        return value;
    }
    const uint8_t* m_At;
};

// What a stream may change and the execution gives back afterwards.
struct CommandBufferExecutionSaved
{
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool scissorEnabled = false;
    GfxDisplayRect scissor;
    Matrix4x4f view;
    Matrix4x4f world;
    Matrix4x4f projection;
    bool scissorChanged = false;
};

// Name IDs whose two top bits are 01 name built-in vectors, 10 built-in matrices; the rest of
// the bits index the device's table.
constexpr uint32_t kCommandBufferBuiltinKindMask = 0xC0000000u;
constexpr uint32_t kCommandBufferBuiltinVectorKind = 0x40000000u;
constexpr uint32_t kCommandBufferBuiltinMatrixKind = 0x80000000u;
constexpr uint32_t kCommandBufferBuiltinIndexMask = 0x3FFFFFFFu;

void CommandBufferExecutionRefuse(const RenderingCommandBuffer& buffer, uint32_t id, const char* what, int64_t value)
{
    LogMessageOnce(Format("RenderingCommandBuffer: %s %lld out of range in %s (command %u) of %s", what, (long long)value,
                          GetRenderCommandLayout(id)->name, id, buffer.GetName().c_str()),
                   kCommandBufferExecutionError);
}

void CommandBufferExecutionRunOne(const RenderingCommandBuffer& buffer, uint32_t id, const CommandBufferExecutionArguments& args,
                                  ShaderContext& context, GfxDevice& device, CommandBufferExecutionSaved& saved)
{
    ShaderPropertySheet& globals = context.m_Properties;
    switch (id)
    {
    case kRenderCommandSetViewport:
        device.SetViewport(args.Rect(0));
        break;
    case kRenderCommandEnableScissorRect:
        device.SetScissorRect(args.Rect(0));
        saved.scissorChanged = true;
        break;
    case kRenderCommandDisableScissorRect:
        device.DisableScissor();
        saved.scissorChanged = true;
        break;
    case kRenderCommandClearRenderTarget:
    {
        const Vector4f c = args.Vector(0);
        GraphicsHelper::ClearTarget(uint32_t(args.Int(16)), ColorRGBAf(c.x, c.y, c.z, c.w), args.Float(20), args.Int(24), context);
        break;
    }
    case kRenderCommandSetGlobalFloat:
        globals.SetFloat(FastPropertyName(args.Int(0)), 0, args.Float(4));
        break;
    case kRenderCommandSetGlobalVector:
    case kRenderCommandSetGlobalMatrix:
    {
        const uint32_t name = uint32_t(args.Int(0));
        const bool vector = id == kRenderCommandSetGlobalVector;
        const uint32_t builtinKind = vector ? kCommandBufferBuiltinVectorKind : kCommandBufferBuiltinMatrixKind;
        if ((name & kCommandBufferBuiltinKindMask) == builtinKind)
        {
            const uint32_t index = name & kCommandBufferBuiltinIndexMask;
            const uint32_t count = vector ? uint32_t(kBuiltinVectorCount) : uint32_t(kBuiltinMatrixCount);
            if (index >= count)
            {
                CommandBufferExecutionRefuse(buffer, id, "built-in index", int64_t(index));
                break;
            }
            BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
            if (vector)
                builtins.vectors[index] = args.Vector(4);
            else
                builtins.matrices[index] = args.Matrix(4);
            builtins.dirty = 1;
        }
        else if (vector)
            globals.SetVector(FastPropertyName(int32_t(name)), args.Vector(4), 0);
        else
            globals.SetMatrix(FastPropertyName(int32_t(name)), args.Matrix(4), 0);
        break;
    }
    case kRenderCommandSetGlobalBuffer:
        globals.SetBuffer(FastPropertyName(args.Int(0)), uint32_t(args.Int(4)), 0);
        break;
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        const ShaderPropertyType type = id == kRenderCommandSetGlobalFloatArray    ? kShaderPropFloat
                                        : id == kRenderCommandSetGlobalVectorArray ? kShaderPropVector
                                                                                   : kShaderPropMatrix;
        globals.SetArray(FastPropertyName(args.Int(0)), type, args.Bytes(8), args.Int(4));
        break;
    }
    case kRenderCommandSetShaderKeyword:
    {
        const int32_t keyword = args.Int(0);
        if (keyword < 0 || keyword >= ShaderKeywordSet::kMaxKeywords)
        {
            CommandBufferExecutionRefuse(buffer, id, "keyword index", keyword);
            break;
        }
        if (args.Byte(4) != 0)
            context.m_Keywords.Enable(keyword);
        else
            context.m_Keywords.Disable(keyword);
        break;
    }
    case kRenderCommandSetViewProjectionMatrices:
    {
        const bool hasProjection = args.Byte(128) != 0;
        const bool hasView = args.Byte(129) != 0;
        if (hasProjection)
        {
            device.SetProjectionMatrix(args.Matrix(0));
            if (hasView)
                device.SetViewMatrix(args.Matrix(64));
            else
                device.UpdateViewProjectionMatrix();
        }
        else if (hasView)
            device.SetViewMatrix(args.Matrix(64));
        break;
    }
    case kRenderCommandSetGlobalDepthBias:
        device.SetGlobalDepthBias(args.Float(0), args.Float(4));
        break;
    case kRenderCommandSetInvertCulling:
        device.SetUserBackfaceMode(args.Byte(0) != 0);
        break;
    default:
        // The reserved commands do nothing; the draw, target, texture, compute, plug-in and
        // readback commands have no effect in this program yet.
        break;
    }
}
} // namespace

void ExecuteCommandBuffer(const RenderingCommandBuffer& buffer, ShaderContext& context, uint32_t flags, int queueType)
{
    const uint8_t* stream = buffer.GetStreamData();
    const size_t size = buffer.GetStreamSize();
    if (size == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    CommandBufferExecutionSaved saved;
    device.GetGlobalDepthBias(saved.depthBias, saved.slopeDepthBias);
    saved.scissorEnabled = device.IsScissorEnabled();
    saved.scissor = device.GetScissorRect();
    saved.view = device.GetViewMatrix();
    saved.world = device.GetWorldMatrix();
    saved.projection = device.GetProjectionMatrix();

    int32_t previous = -1;
    size_t offset = 0;
    for (;;)
    {
        RenderCommandSpan span;
        const RenderCommandReadResult read = ReadRenderCommandSpan(stream, size, offset, span);
        if (read == kRenderCommandStreamEnd)
            break;
        if (read == kRenderCommandInvalidId)
        {
            LogMessageOnce(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", int(span.id), int(previous),
                                  buffer.GetName().c_str()),
                           kCommandBufferExecutionError);
            break;
        }
        if (read == kRenderCommandTruncated)
        {
            LogMessageOnce(Format("RenderingCommandBuffer: command %d at byte %zu reaches past the end of the %zu-byte stream of %s",
                                  int(span.id), AlignRenderCommandOffset(offset), size, buffer.GetName().c_str()),
                           kCommandBufferExecutionError);
            break;
        }
        CommandBufferExecutionRunOne(buffer, span.id, CommandBufferExecutionArguments(stream, span), context, device, saved);
        if (queueType != RenderingCommandBuffer::kGraphicsQueue && !CommandBufferExecutionSuitsAsyncCompute(span.id))
            LogMessageOnce(Format("Command buffer %s contains at least one command (command type: %d) that is not suitable to be executed "
                                  "in async compute: (previous command: %d)",
                                  buffer.GetName().c_str(), int(span.id), int(previous)),
                           kCommandBufferExecutionError);
        previous = int32_t(span.id);
        offset = span.end;
    }

    if ((flags & kCommandBufferExecuteKeepState) != 0)
        return;
    device.SetGlobalDepthBias(saved.depthBias, saved.slopeDepthBias);
    if (saved.scissorChanged)
    {
        if (saved.scissorEnabled)
            device.SetScissorRect(saved.scissor);
        else
            device.DisableScissor();
    }
    device.SetProjectionMatrix(saved.projection);
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
}
