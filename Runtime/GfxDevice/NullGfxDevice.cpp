/*
 * Implements a graphics device that keeps state in memory and draws nothing. Equal state
 * descriptions share one object, buffers hand out ordinary memory for writing, and targets and
 * active stages are remembered for callers to read back. The startup registration puts its creator
 * in the driver table. The state helpers are templates defined here and instantiated for four
 * state types.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include <cstring>
#include "Runtime/Graphics/Mesh/CpuDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/RunBeforeMain.h"

// Searches linearly for an equal sourceState, so equal descriptions give the same pointer. The
// array keeps ownership, and the pointer is valid until DestroyDeviceStates runs. Both need the
// same memory label.
template<class Device, class Desc>
const Device* FindOrCreateDeviceState(dynamic_array<Device*>& states, const Desc& desc, MemLabelId label)
{
    for (Device* state : states)
        if (state->sourceState == desc)
            return state;
    Device* state = ZELKO_NEW(Device, label)();
    state->sourceState = desc;
    states.push_back(state);
    return state;
}

template<class Device>
void DestroyDeviceStates(dynamic_array<Device*>& states, MemLabelId label)
{
    for (Device*& state : states)
        ZELKO_DELETE(state, label);
    states.clear();
}

// The header only declares these templates, so other source files link against the instantiations
// below. A new state type needs a pair of lines here.
template const DeviceBlendState* FindOrCreateDeviceState(dynamic_array<DeviceBlendState*>&, const GfxBlendState&, MemLabelId);
template const DeviceDepthState* FindOrCreateDeviceState(dynamic_array<DeviceDepthState*>&, const GfxDepthState&, MemLabelId);
template const DeviceStencilState* FindOrCreateDeviceState(dynamic_array<DeviceStencilState*>&, const GfxStencilState&, MemLabelId);
template const DeviceRasterState* FindOrCreateDeviceState(dynamic_array<DeviceRasterState*>&, const GfxRasterState&, MemLabelId);
template void DestroyDeviceStates(dynamic_array<DeviceBlendState*>&, MemLabelId);
template void DestroyDeviceStates(dynamic_array<DeviceDepthState*>&, MemLabelId);
template void DestroyDeviceStates(dynamic_array<DeviceStencilState*>&, MemLabelId);
template void DestroyDeviceStates(dynamic_array<DeviceRasterState*>&, MemLabelId);

namespace
{
struct NullBuffer : GfxBuffer
{
    // Empty at creation; BeginBufferWrite grows it on demand.
    dynamic_array<uint8_t, 16> bytes{kMemGfxDevice};
};
}

NullGfxDevice::NullGfxDevice()
    : GfxThreadableDevice(kMemGfxDevice), m_BlendStates(kMemGfxDevice), m_DepthStates(kMemGfxDevice), m_StencilStates(kMemGfxDevice),
      m_RasterStates(kMemGfxDevice)
{
    SetRenderer(kGfxRendererNull);
    DescribeLimits(GraphicsCaps::Instance());
    // Both records start zeroed and have one sample; isColor tells them apart.
    RenderSurfaceBase color = {};
    color.isColor = 1;
    color.samples = 1;
    RenderSurfaceBase depth = {};
    depth.samples = 1;
    SetBackBufferSurfaces(&color, &depth);
}

void NullGfxDevice::DescribeLimits(GraphicsCaps& caps)
{
    caps.maxTextureSize = 16384;
    // Nothing is drawn, so textures keep their own sizes (no padded copies).
    caps.npotSupport = 2;
    caps.maxCubemapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxConstantBufferSize = 16384;
    // The texture dimensions of the OpenGL ES 3 device a headless run draws on by default (3D
    // textures and 2D arrays, no cubemap arrays): the built-in textures made for them take
    // instance IDs, so a run without graphics makes the same objects under the same IDs and
    // its state matches the drawn run's frame by frame.
    caps.has3DTextures = true;
    caps.hasTextureStreaming = true;
    caps.has2DArrayTextures = true;
    // Its render surfaces are records only, so every render-texture format and size can be made.
    caps.npotRenderTextureSupport = 2;
    for (int32_t format = 0; format < kRenderTextureFormatCount; ++format)
        caps.formatUsage[GetGraphicsFormatForRenderTextureFormat(format, false)] |= 8u;
}

NullGfxDevice::~NullGfxDevice()
{
    DestroyDeviceBuffers();
    // The label is the one the Create functions passed when allocating these objects.
    DestroyDeviceStates(m_BlendStates, m_MemLabel);
    DestroyDeviceStates(m_DepthStates, m_MemLabel);
    DestroyDeviceStates(m_StencilStates, m_MemLabel);
    DestroyDeviceStates(m_RasterStates, m_MemLabel);
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
}

const DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return FindOrCreateDeviceState(m_BlendStates, state, m_MemLabel);
}

const DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return FindOrCreateDeviceState(m_DepthStates, state, m_MemLabel);
}

const DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return FindOrCreateDeviceState(m_StencilStates, state, m_MemLabel);
}

const DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return FindOrCreateDeviceState(m_RasterStates, state, m_MemLabel);
}

void NullGfxDevice::SetScissorRect(const GfxDisplayRect& rect)
{
    // DisableScissor clears only the flag, so GetScissorRect still returns this rectangle
    // afterwards.
    m_Scissor = rect;
    m_ScissorEnabled = true;
}

void NullGfxDevice::SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const*)
{
    // The mask is built anew on each call, so a stage missing from this set becomes inactive.
    // Entries at indices 0 and 2 give 1 | 4 = 5.
    uint32_t stages = 0;
    for (int s = 0; s < kShaderTypeCount; ++s)
        if (shaders.programs[s] != nullptr || shaders.params[s] != nullptr)
            stages |= 1u << s;
    m_ActiveStages = stages;
}

bool NullGfxDevice::IsShaderActive(ShaderType stage) const
{
    // The range test comes before the shift, since shifting by a negative count is undefined.
    return stage >= 0 && stage < kShaderTypeCount && (m_ActiveStages & (1u << stage)) != 0;
}

void NullGfxDevice::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    if (parameters != nullptr)
        ZELKO_DELETE(parameters, kMemGfxDevice);
}

GfxBuffer* NullGfxDevice::CreateBuffer(const GfxBufferDesc& desc)
{
    NullBuffer* buffer = ZELKO_NEW(NullBuffer, m_MemLabel)();
    buffer->desc = desc;
    // Linked once the description is in place; DeleteBuffer unlinks before it frees.
    LinkBuffer(buffer);
    return buffer;
}

void* NullGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    NullBuffer* own = static_cast<NullBuffer*>(buffer);
    // Grows to the end of the write and never shrinks: offset 256 with size 64 on an empty buffer
    // makes 320 bytes, the new ones zero. Growing may move the storage, so a pointer from an
    // earlier write must not be kept past this call.
    if (own->bytes.size() < offset + size)
        own->bytes.resize_initialized(offset + size, 0);
    return own->bytes.data() + offset;
}

void NullGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    // CreateBuffer makes every buffer of this device a NullBuffer, which allows the downcast.
    NullBuffer* own = static_cast<NullBuffer*>(buffer);
    ZELKO_DELETE(own, m_MemLabel);
}

RenderSurfaceBase* NullGfxDevice::GetActiveRenderColorSurface(int index) const
{
    // An index outside the active count gives null, not an error.
    return index >= 0 && index < m_ActiveColorCount ? m_ActiveColor[index] : nullptr;
}

void NullGfxDevice::BeginFrame()
{
    // EndFrame clears this flag. Frames are counted here and presents in PresentFrame, so the two
    // counts can differ.
    SetInsideFrame(true);
    ++m_FrameCount;
}

DynamicVBO* NullGfxDevice::CreateDynamicVBO()
{
    return ZELKO_NEW(CpuDynamicVBO, m_MemLabel)(m_MemLabel);
}

void NullGfxDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    m_ActiveColorCount = setup.colorCount;
    // All entries are written, so a setup with fewer colors leaves no pointer from the previous
    // one: a count of 1 sets entry 0 and nulls the rest. The surfaces are not owned here.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
}

namespace
{
// The device setup makes the null device through the driver table, as it makes every other.
const RunBeforeMain s_NullDriverRegistration([] {
    GfxDriver driver;
    driver.apiName = "null";
    driver.built = true;
    // Makes a new device on each call and ignores the integer argument.
    driver.createDevice = [](int) -> GfxDevice* { return ZELKO_NEW(NullGfxDevice, kMemGfxDevice)(); };
    RegisterGfxDriver(kGfxDriverNull, driver);
});
}
