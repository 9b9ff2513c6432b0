/*
 * Runs the engine's graphics device on an OpenGL or OpenGL ES context, turning engine states,
 * buffers, surfaces and clears into GL calls. A factory entered in the driver table makes the
 * device, and Init must find a current context before it builds the context table, the API layer
 * and the state record that later methods depend on. Render states become interned records, so
 * equal states share a pointer, and the Set and Apply methods compare with the record last sent to
 * GL to send the differences. Render targets, viewport and scissor go to the framebuffer manager
 * of the current context. After a plug-in or a context switch the remembered records are dropped,
 * so the next states are sent in full.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <algorithm>
#include "Runtime/GfxDevice/DrawTrace.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESContextProvider.h"
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/SkinningGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationCacheGLES.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Mesh/GenericDynamicVBO.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/ShellPresentTag.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/ShellRendering.h"
#include "Runtime/Utilities/TextFormatting.h"

// Set by Init once a context is current, and cleared by the destructor if it still points at the
// device being destroyed. A device whose Init failed is not registered here.
GfxDeviceGLES* GfxDeviceGLES::s_CurrentDevice = nullptr;

namespace
{
// Devices made so far: the high half of a device's view generations.
uint32_t s_DevicesMade = 0;
GLESDeviceLevel s_ContextLevel = kGLESDeviceLevelNone;

// The row is the device level and the column is 1 for the clamped name. Row 0 also serves levels
// outside the table, so a new level needs its row at the matching position.
const char* const kLevelNames[kGLESDeviceLevelCount][2] = {
    {" <OpenGL>", " <OpenGL>"},
    {" <OpenGL ES 2.0>", " <OpenGL ES 2.0 (no extensions)>"},
    {" <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>"},
    {" <OpenGL ES 3.1>", " <OpenGL ES 3.1 (no extensions)>"},
    {" <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>"},
    {" <OpenGL 3.2>", " <OpenGL 3.2 (no extensions)>"},
    {" <OpenGL 3.3>", " <OpenGL 3.3 (no extensions)>"},
    {" <OpenGL 4.0>", " <OpenGL 4.0 (no extensions)>"},
    {" <OpenGL 4.1>", " <OpenGL 4.1 (no extensions)>"},
    {" <OpenGL 4.2>", " <OpenGL 4.2 (no extensions)>"},
    {" <OpenGL 4.3>", " <OpenGL 4.3 (no extensions)>"},
    {" <OpenGL 4.4>", " <OpenGL 4.4 (no extensions)>"},
    {" <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>"},
};

// Render-texture format to graphics format: linear, sRGB (0: the linear one serves both).
const int32_t kRenderTextureGraphicsFormats[][2] = {
    {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0}, {143, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},
    {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83},
};
// Tested against a surface's flags to pick the second column above. With it set, format 0 becomes
// 4 instead of 8, while format 1 stays 144 because its second column is 0.
constexpr uint32_t kSurfaceSRGB = 4;

// The engine's compare functions (0 disabled, 1 never ... 8 always) as GL functions.
const uint16_t kDepthFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// Returns the one stored copy of a state, so that two states with equal bytes have equal addresses
// and the Apply methods can compare pointers. The comparison covers padding too, and 0.0f and
// -0.0f count as different. The search is linear, which suits a small number of distinct states.
template<class T>
const T* Intern(std::vector<T*>& states, const T& state)
{
    for (T* existing : states)
        if (memcmp(static_cast<const void*>(existing), static_cast<const void*>(&state), sizeof(T)) == 0)
            return existing;
    // The record is raw memory filled by memcpy, with no constructor run, so T must be a plain
    // record. The vector holds pointers, not records, so the addresses handed out stay valid when
    // it grows.
    T* copy = static_cast<T*>(ZELKO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(T), 16));
    memcpy(static_cast<void*>(copy), static_cast<const void*>(&state), sizeof(T));
    states.push_back(copy);
    return copy;
}

// Releases the memory without running destructors, the counterpart of the memcpy in Intern.
// Pointers handed out earlier, such as the default and current states, dangle afterwards, so this
// belongs at the end of the device's life.
template<class T>
void FreeStates(std::vector<T*>& states)
{
    for (T* state : states)
        ZELKO_FREE(kMemGfxDevice, state);
    states.clear();
}

// Zeroed records, so the byte-wise interning sees no stray padding.
template<class T>
T ZeroedRecord()
{
    T record;
    memset(static_cast<void*>(&record), 0, sizeof(T));
    return record;
}

// A float bias as GL's integer units: saturated at the int range, NaN as no bias.
int32_t SaturatedBias(float value)
{
    // NaN compares false with both limits below and would reach the cast, whose result is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    // The largest int, 2147483647, rounds up to 2147483648 as a float, which no longer fits. With
    // >= that value saturates too, and the next float below it, 2147483520, converts exactly.
    if (value >= float(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= float(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}
}

// ---- Factory ----

GLESDeviceLevel GetGLESDeviceLevelForRenderer(int renderer, int selectedAPI)
{
    // The renderer gives the level first: 1, 4 or 12, and 0 for one that is not of this driver.
    int level = renderer == kGfxRendererOpenGLES20 ? 1 : renderer == kGfxRendererOpenGLES3x ? 4 : renderer == kGfxRendererOpenGLESExtra ? 12 : 0;
    // For the ES 3.x renderer the selected API narrows the level: 2 to 5 become levels 1 to 4, so
    // 3 gives level 2, ES 3.0. Another value keeps level 4.
    if (level == 4)
        level = selectedAPI >= 2 && selectedAPI <= 5 ? selectedAPI - 1 : 4;
    return GLESDeviceLevel(level);
}

const char* GetGLESDeviceLevelName(int level, bool clamped)
{
    if (level < 0 || level >= int(kGLESDeviceLevelCount))
        level = 0;
    return kLevelNames[level][clamped ? 1 : 0];
}

// Returns null when Init fails. Init can fail only before it makes the context table, and the
// destructor tests that table, so deleting the half-made device skips the GL teardown.
GfxDevice* CreateGfxDeviceGLES(int renderer)
{
    const GLESDeviceLevel level = GetGLESDeviceLevelForRenderer(renderer, GetGLESContextProvider().selectedRenderingAPI());
    GfxDeviceGLES* device = ZELKO_NEW_ALIGNED(GfxDeviceGLES, kMemGfxDevice, alignof(GfxDeviceGLES))();
    if (!device->Init(level))
    {
        ZELKO_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

namespace
{
// The device setup and the program factory reach this driver through the driver table.
const RunBeforeMain s_GLESDriverRegistration([] {
    GfxDriver driver;
    driver.apiName = "OpenGL ES";
    driver.built = kGfxDeviceGLESBuilt;
    driver.createDevice = &CreateGfxDeviceGLES;
    driver.createGlslProgram = &CreateGlslGpuProgramGLES;
    RegisterGfxDriver(kGfxDriverOpenGLES, driver);
});
}

// ---- Lifetime ----

GfxDeviceGLES::GfxDeviceGLES() : GfxThreadableDevice(kMemGfxDevice), m_VertexDeclarations(ZELKO_NEW(VertexDeclarationCacheGLES, kMemGfxDevice)())
{
}

// Brings the device up in a fixed order: context, context table, API layer, state record, resync,
// then the default states. It returns false if no context became current, before anything that
// needs GL is made.
bool GfxDeviceGLES::Init(GLESDeviceLevel level)
{
    s_ContextLevel = level;
    // The argument is 2 for the ES 2.0 level and 3 for every other level, the desktop ones
    // included.
    GetGLESContextProvider().createMasterContext(level == kGLESDeviceLevelES20 ? 2 : 3);
    // Without a current context there is no driver to read.
    ZELKO_FAIL_IF(GetCurrentGLESContextHandle() == kGLESInvalidContextHandle, false,
                  "OpenGL ES: no GL context could be made current; the device cannot be created");
    s_CurrentDevice = this;
    // The device count goes in the upper 32 bits, so the first device starts at 0x100000000 and
    // the second at 0x200000000. Generations of two devices stay apart as long as the lower half
    // does not overflow.
    m_ViewGeneration = uint64_t(++s_DevicesMade) << 32;
    if (level == kGLESDeviceLevelES20)
        SetRenderer(kGfxRendererOpenGLES20);
    else if (level >= kGLESDeviceLevelES30 && level <= kGLESDeviceLevelES31AEP)
        SetRenderer(kGfxRendererOpenGLES3x);
    else if (level >= kGLESDeviceLevelGL32 && level <= kGLESDeviceLevelGL45)
        SetRenderer(kGfxRendererOpenGLESExtra);
    m_ContextTable = ZELKO_NEW(GLESContextTable, kMemGfxDevice)();
    // The level kept is the one the API layer returns, not the one asked for; the log line below
    // reports this one.
    m_Level = m_Api.Init(level, m_EntryPointResolver);
    m_StateRecord = std::make_unique<GLESStateRecord>(m_Api, GLESBufferManager::Get());
    m_Api.SetWorldMatrixChangedFlag(&m_StateRecord->worldMatrixChanged);
    // Needs both the context table and the state record, since it switches the table to the
    // current context and resets the record from it.
    ResyncStateFromContext();

    const GraphicsCaps& caps = GraphicsCaps::Instance();
    PrintfConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                  IsGLESDeviceLevelES(m_Level) ? " ES " : " ", caps.gles.majorVersion, caps.gles.minorVersion,
                  GetGLESDeviceLevelName(m_Level, HasCommandLineOption(core::string("force-clamped"))),
                  int(uint32_t(m_Api.GetContextHandle() & 0xFFFFFFFFu)));

    // The default depth state passes every fragment and writes nothing, so ApplyDepthState turns
    // the depth test off for it. SetDepthState uses it for a null state and for a depth surface
    // without storage.
    DepthStateGLES depth = ZeroedRecord<DepthStateGLES>();
    depth.sourceState.depthWrite = 0;
    depth.sourceState.depthFunc = 8;
    depth.write = 0;
    depth.compare = 8;
    depth.glFunction = GL_ALWAYS;
    m_DefaultDepth = InternDepth(depth);
    // The default blend state, which SetBlendState uses for null and for a state whose first
    // target writes nothing. It is built from a zeroed record like the others, because it is
    // interned by its bytes.
    BlendStateGLES blend = ZeroedRecord<BlendStateGLES>();
    blend.sourceState = GfxBlendState();
    for (GfxBlendTargetState& target : blend.sourceState.targets)
        target.writeMask = 0;
    GLESBlendDescription description = {};
    for (GLESBlendTargetDescription& target : description.targets)
        target = GLESBlendTargetDescription{0, 1, 0, 1, 0, 0, 0, 0};
    blend.gl = TranslateBlendDescription(description);
    m_DefaultBlend = InternBlend(blend);

    InvalidateState();
    SetGlobalDepthBias(0.0f, 0.0f);
    m_State.userBackfaceFlip = 0;
    m_State.stateChanged = 1;
    InitSinglePassStereo(this);
    // Event 0 goes out last, so a listener meets a device with its context state and defaults in
    // place. The destructor sends event 1 while the context is still there.
    NotifyGfxDeviceEvent(this, GetRenderer(), 0);
    return true;
}

// Tears down in dependency order: the users of GL objects go before the pools and records they
// use, and the context table goes after both. GL work is skipped when Init did not get as far as
// the table.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_ContextTable != nullptr)
    {
        // Deleting GL objects needs the context current on this thread, and the listeners of the
        // event below may make GL calls as well.
        GetGLESContextProvider().acquireContext();
        NotifyGfxDeviceEvent(this, GetRenderer(), 1);
        ZelkoReleaseSystemFramebufferGLES();
        GetGLESContextProvider().releaseDisplaySurfaces();
        ZelkoReleasePresentBlitterGLES();
        // Buffers and the streaming buffer hold GL buffers of the pool: they go before it.
        DestroyDynamicVBO();
        DestroyDeviceBuffers();
        // The loop ends because DeleteBuffer unlinks the buffer it is given; a deletion that left
        // the buffer in the list would repeat forever.
        while (GfxBuffer* buffer = GetLiveBuffers())
            DeleteBuffer(buffer);
        m_StateRecord->constantBuffers.Clear();
        // The stereo buffers went with the list: nothing writes into their old entries.
        std::fill(std::begin(m_StereoConstantBufferIndices), std::end(m_StereoConstantBufferIndices), -1);
        ReleaseComputeResources();
        m_Skinning.reset();
        // The pool goes after the buffers, the constant buffers, the compute resources and the
        // skinning.
        GLESBufferManager::DestroyInstance();
        if (GraphicsCaps::Instance().gles.hasSamplerObjects)
            m_StateRecord->DeleteSamplers();
        if (m_Blitter != nullptr)
            m_Blitter->Destroy(*this);
        m_Blitter.reset();
        DeleteAllTextureRecordsGLES(&m_Api);
        if (m_BackBufferColor != nullptr)
            DeallocRenderSurface(m_BackBufferColor);
        if (m_BackBufferDepth != nullptr)
            DeallocRenderSurface(m_BackBufferDepth);
        m_BackBufferColor = m_BackBufferDepth = nullptr;
        // Kept until here because clearing the constant buffers and deleting the samplers above go
        // through it.
        m_StateRecord.reset();
        ZELKO_DELETE(m_ContextTable, kMemGfxDevice);
        m_ContextTable = nullptr;
        GetGLESContextProvider().releaseFrameRecord();
    }
    // Outside the test above because the constructor makes this cache, so it exists even when Init
    // failed.
    m_VertexDeclarations->Clear();
    ZELKO_DELETE(m_VertexDeclarations, kMemGfxDevice);
    FreeStates(m_BlendStates);
    FreeStates(m_DepthStates);
    FreeStates(m_StencilStates);
    FreeStates(m_RasterStates);
    // Another device may have made its own API layer current since, and that one must stay.
    if (GLESApiLayer::GetCurrent() == &m_Api)
        GLESApiLayer::SetCurrent(nullptr);
    // Only the device still registered as current destroys the contexts, so deleting an older
    // device does not take them from its successor.
    if (s_CurrentDevice == this)
    {
        s_CurrentDevice = nullptr;
        // The shell's contexts go with the device that used them; the display stays.
        GetGLESContextProvider().destroyContexts();
    }
}

// GL framebuffer objects are not shared between contexts, so there is one manager per context.
// Fetch the reference again after a context switch instead of keeping it.
GLESFramebufferManager& GfxDeviceGLES::GetFramebuffers() const
{
    return *m_ContextTable->GetCurrentFramebuffers();
}

void GfxDeviceGLES::ResyncStateFromContext()
{
    ResyncToContext(GLESContextTable::kCurrentContext);
}

// Moves the device to another context's state. The table has to switch first, because
// GetFramebuffers returns the manager of whichever context the table calls current. At the end the
// remembered states are forgotten, as they describe the context that was left.
void GfxDeviceGLES::ResyncToContext(uint64_t contextHandle)
{
    m_ContextTable->SwitchToContext(m_Api, contextHandle);
    m_StateRecord->Reset(*m_ContextTable);
    GenerateMipsForPendingSurfaces();
    GLESFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.Resync();
    // Calls the base class version on purpose: the override would hand the surfaces back to the
    // manager they have just come from.
    GfxDevice::SetBackBufferSurfaces(&framebuffers.GetDefaultColor(), &framebuffers.GetDefaultDepth());
    ForgetCurrentStates();
}

// Null pointers make the Apply methods treat GL's state as unknown and send it whole.
// m_RequestedRaster and m_StencilRef are not touched: they hold what the engine asked for, and
// later calls with a null state or a forced clear still need them.
void GfxDeviceGLES::ForgetCurrentStates()
{
    m_CurrentBlend = nullptr;
    m_CurrentDepth = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    m_CurrentStencilRef = -1;
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Before Init has made the state record there is no tracked GL state to drop, and the context
    // table may be missing too.
    if (m_StateRecord == nullptr)
        return;
    m_StateRecord->worldMatrixChanged = 1;
    m_StateRecord->Reset(*m_ContextTable);
    ForgetCurrentStates();
    // Front face has no forgotten marker: its setters return early when the value is unchanged. It
    // is therefore sent again here, or a plug-in's glFrontFace call would stay in effect.
    ApplyFrontFace();
    GetFramebuffers().InvalidateState();
}

void GfxDeviceGLES::BeginPluginEvent()
{
    // A plug-in's GL calls find the state the device asked for.
    GetFramebuffers().ApplyPending(false);
    // The scissor test is only requested by SetScissorRect and DisableScissor and normally reaches
    // GL with a later command. A plug-in calls GL directly, so the request has to be carried out
    // before it runs.
    m_Api.ApplyScissorTest();
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

// The plug-in may have changed GL state that the device tracks, so everything remembered is
// dropped. Without that, a state equal to the remembered one would be skipped as already set.
void GfxDeviceGLES::EndPluginEvent()
{
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    InvalidateState();
}

int GfxDeviceGLES::GetDeviceLevel() const
{
    return GraphicsCaps::Instance().gles.level;
}

// ---- Frame ----

void GfxDeviceGLES::BeginFrame()
{
    SetInsideFrame(true);
    m_State.stateChanged = 1;
    ++m_Counters.framesBegun;
    GetFramebuffers().BeginFrame();
}

void GfxDeviceGLES::EndFrame()
{
    GetFramebuffers().DiscardDefault(true);
    GLESBufferManager::Get().AdvanceFrame();
    SetInsideFrame(false);
    m_State.stateChanged = 1;
}

void GfxDeviceGLES::PresentFrame()
{
    if (IsDrawTraceOn())
        TraceFramePresent(m_Stats);
    // Counted before the record is filled, so the record's number includes this present.
    ++m_Counters.presents;
    ZelkoPresentRecord record;
    record.tag = TakeZelkoPresentTag();
    // A timed tag brings the timing of the frame it was made for; otherwise the device's current
    // timing record is used.
    record.frameTiming = record.tag.timed ? record.tag.frameTiming : GetFrameTimingRecord();
    record.drawCalls = m_Stats.drawCalls;
    record.batches = m_Stats.batches;
    record.primitives = m_Counters.primitives;
    record.vertices = m_Counters.vertices;
    record.renderTargetChanges = m_Counters.renderTargetChanges;
    record.bufferUploads = m_Counters.bufferUploads;
    record.clears = m_Counters.clears;
    record.presents = m_Counters.presents;
    GetGLESContextProvider().presentFrame(record);
}

bool GfxDeviceGLES::HandleInvalidState()
{
    // Starts as false, so the resources are reloaded only if the provider reports a loss. The
    // states are invalidated and true is returned in either case.
    bool lost = false;
    GetGLESContextProvider().isContextLost(&lost);
    // A lost context took every render texture's surfaces with it: they are made again on use.
    if (lost)
    {
        // The hook is optional. It runs before the reload, so the render textures of the lost
        // context are let go first.
        if (void (*releaseAll)() = GetGfxDeviceResourceHooks().releaseAllRenderTextures)
            releaseAll();
        ReloadResourcesAfterContextLoss(0);
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::Flush()
{
    m_Api.Submit(0);
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(1);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    GetGLESContextProvider().acquireContext();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Submitted while the context is still current here; after releaseContext this thread has no
    // context to send commands to.
    m_Api.Submit(0);
    GetGLESContextProvider().releaseContext();
}

// ---- Render states ----

const BlendStateGLES* GfxDeviceGLES::InternBlend(const BlendStateGLES& state)
{
    return Intern(m_BlendStates, state);
}

const DepthStateGLES* GfxDeviceGLES::InternDepth(const DepthStateGLES& state)
{
    return Intern(m_DepthStates, state);
}

const StencilStateGLES* GfxDeviceGLES::InternStencil(const StencilStateGLES& state)
{
    return Intern(m_StencilStates, state);
}

const RasterStateGLES* GfxDeviceGLES::InternRaster(const RasterStateGLES& state)
{
    return Intern(m_RasterStates, state);
}

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    BlendStateGLES record = ZeroedRecord<BlendStateGLES>();
    record.sourceState = state;
    GLESBlendDescription description;
    // The description becomes part of the interned record, so its unused bytes must be zero for
    // equal states to match.
    memset(&description, 0, sizeof(description));
    for (int i = 0; i < GfxBlendState::kTargetCount; ++i)
    {
        // Without separate blending every target takes entry 0.
        const GfxBlendTargetState& from = state.targets[state.separateMRTBlend ? i : 0];
        GLESBlendTargetDescription& target = description.targets[i];
        target.writeMask = from.writeMask;
        target.sourceColor = from.srcBlend;
        target.destinationColor = from.dstBlend;
        target.sourceAlpha = from.srcBlendAlpha;
        target.destinationAlpha = from.dstBlendAlpha;
        target.colorOperation = from.blendOp;
        target.alphaOperation = from.blendOpAlpha;
    }
    description.perTargetBlending = state.separateMRTBlend;
    record.gl = TranslateBlendDescription(description);
    return InternBlend(record);
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    DepthStateGLES record = ZeroedRecord<DepthStateGLES>();
    record.sourceState = state;
    record.write = state.depthWrite;
    record.compare = state.depthFunc;
    // A compare function outside 0 to 8 falls back to entry 8, GL_ALWAYS; 4, for example, gives
    // GL_LEQUAL. record.compare keeps the value as it was given.
    record.glFunction = kDepthFunctions[state.depthFunc < 9 ? state.depthFunc : 8];
    return InternDepth(record);
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    StencilStateGLES record = ZeroedRecord<StencilStateGLES>();
    record.sourceState = state;
    // Filled by position: the enable flag and masks first, then function, pass, fail and
    // depth-fail for the front and again for the back. A change to the order of the fields must be
    // matched here.
    GLESStencilDescription description = {state.stencilEnable,      state.readMask,          state.writeMask,         0,
                                          state.front.stencilFunc, state.front.stencilPass, state.front.stencilFail, state.front.stencilZFail,
                                          state.back.stencilFunc,  state.back.stencilPass,  state.back.stencilFail,  state.back.stencilZFail};
    record.gl = TranslateStencilDescription(description);
    return InternStencil(record);
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    RasterStateGLES record = ZeroedRecord<RasterStateGLES>();
    record.sourceState = state;
    // These copies beside sourceState are what SetRasterState alters for a forced cull mode or a
    // global bias; sourceState keeps the request as it was made.
    record.cullMode = uint32_t(state.cullMode);
    record.depthBias = state.depthBias;
    record.slopeDepthBias = state.slopeScaledDepthBias;
    record.depthClip = state.depthClip;
    return InternRaster(record);
}

// Gives the state with the write mask of its targets replaced. Null stands for the current state,
// or the default one if none is current.
const BlendStateGLES* GfxDeviceGLES::ForceBlendWriteMask(const BlendStateGLES* state, uint8_t mask)
{
    if (state == nullptr)
        state = m_CurrentBlend != nullptr ? m_CurrentBlend : m_DefaultBlend;
    BlendStateGLES copy = *state;
    bool changed = false;
    for (GLESBlendTargetDescription& target : copy.gl.description.targets)
    {
        changed = changed || target.writeMask != mask;
        target.writeMask = mask;
    }
    // When the masks already match, the given pointer comes back, so ApplyBlendState sees the same
    // address and makes no GL call.
    return changed ? InternBlend(copy) : state;
}

const DepthStateGLES* GfxDeviceGLES::ForceDepthWrite(const DepthStateGLES* state, bool write)
{
    if (state == nullptr)
        state = m_CurrentDepth != nullptr ? m_CurrentDepth : m_DefaultDepth;
    if ((state->write != 0) == write)
        return state;
    DepthStateGLES copy = *state;
    // Only the write flag changes. The default state forced to write keeps GL_ALWAYS, and
    // ApplyDepthState then turns the test on, because GL writes no depth from draws while the test
    // is off.
    copy.write = write ? 1 : 0;
    return InternDepth(copy);
}

// Null stands for the current state, or for a default-constructed one if none is current.
// SetStencilState relies on this for its own null case.
const StencilStateGLES* GfxDeviceGLES::ForceStencilWriteMask(const StencilStateGLES* state, uint8_t mask)
{
    if (state == nullptr)
        state = m_CurrentStencil;
    if (state == nullptr)
        state = static_cast<const StencilStateGLES*>(CreateStencilState(GfxStencilState()));
    if (state->gl.description.writeMask == mask)
        return state;
    StencilStateGLES copy = *state;
    copy.gl.description.writeMask = mask;
    return InternStencil(copy);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* deviceState)
{
    const BlendStateGLES* state = static_cast<const BlendStateGLES*>(deviceState);
    if (state == nullptr)
        state = m_DefaultBlend;
    // This is the requested setup, which may still be waiting to be bound in GL; the state has to
    // suit the targets that the next draw will use.
    const RenderTargetSetup& active = GetFramebuffers().GetRequestedSetup();
    // A color surface without storage must not be written, so its mask is forced to 0. The back
    // buffer is exempt, although it may look the same to this test. The branch after it maps
    // states that write nothing to target 0 onto the default.
    if (IsSurfaceWithoutStorage(active.color[0]) && !active.color[0]->isBackBuffer)
        state = ForceBlendWriteMask(state, 0);
    else if (state->gl.description.targets[0].writeMask == 0)
        state = m_DefaultBlend;
    ApplyBlendState(state, std::max(1, active.colorCount));
}

// Sends the differences between the state GL holds and the new one. Comparing pointers is enough
// for the early return because both are interned. A null old state means GL's state is unknown,
// and the parts used are then sent in full.
void GfxDeviceGLES::ApplyBlendState(const BlendStateGLES* state, int targetCount)
{
    if (state == m_CurrentBlend)
        return;
    const BlendStateGLES* old = m_CurrentBlend;
    m_CurrentBlend = state;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const GLESBlendRecord& now = state->gl;
    const bool oldEnabled = old != nullptr && old->gl.blendingEnabled;
    const bool oldPerTarget = old != nullptr && old->gl.description.perTargetBlending;
    // The mask's bits run from red at 8 to alpha at 1, so 9 writes red and alpha. An unchanged
    // mask is still sent when the per-target mode changes, since glColorMask sets every draw
    // buffer and glColorMaski just one.
    auto applyMask = [&](int target, bool indexed) {
        const uint8_t mask = now.description.targets[target].writeMask;
        if (old != nullptr && old->gl.description.targets[target].writeMask == mask && oldPerTarget == (now.description.perTargetBlending != 0))
            return;
        const GLboolean r = (mask & 8) != 0, g = (mask & 4) != 0, b = (mask & 2) != 0, a = (mask & 1) != 0;
        if (indexed)
            m_Api.gl.glColorMaski(GLuint(target), r, g, b, a);
        else
            m_Api.gl.glColorMask(r, g, b, a);
    };
    if (now.blendingEnabled)
    {
        if (!oldEnabled)
            m_Api.Enable(kGLESCapBlend);
        const bool perTarget = now.description.perTargetBlending != 0;
        // While blending is off, factors and equations are not sent, so the old record does not
        // tell what GL holds for them. A change between shared and per-target blending makes the
        // old values unusable as well. In both cases they are sent without comparing.
        const bool forced = !oldEnabled || oldPerTarget != perTarget;
        // The calls without an index set every draw buffer, so one pass is enough unless the
        // targets differ. A count of 0 becomes 1 and one of 12 becomes 8.
        const int count = perTarget ? std::clamp(targetCount, 1, 8) : 1;
        for (int i = 0; i < count; ++i)
        {
            applyMask(i, perTarget);
            const uint16_t* n = now.gl[i];
            const uint16_t* o = old != nullptr ? old->gl.gl[i] : nullptr;
            if (forced || o == nullptr || memcmp(n, o, 4 * sizeof(uint16_t)) != 0)
            {
                if (perTarget)
                    m_Api.gl.glBlendFuncSeparatei(GLuint(i), n[0], n[1], n[2], n[3]);
                else
                    m_Api.gl.glBlendFuncSeparate(n[0], n[1], n[2], n[3]);
            }
            if (forced || o == nullptr || n[4] != o[4] || n[5] != o[5])
            {
                // In gl[i], entries 0 to 3 are the factors, 4 and 5 the color and alpha equations,
                // 6 the flags. An advanced equation covers color and alpha together and GL does
                // not take it in the separate call, so only entry 4 is used. Without the needed
                // capability no equation is sent.
                const uint16_t flags = n[6];
                if ((flags & GLESBlendRecord::kFlagAdvanced) != 0)
                {
                    if (caps.hasBlendAdvanced)
                        perTarget ? m_Api.gl.glBlendEquationi(GLuint(i), n[4]) : m_Api.gl.glBlendEquation(n[4]);
                }
                else if ((flags & GLESBlendRecord::kFlagMinMax) == 0 || caps.hasBlendMinMax)
                {
                    if (perTarget)
                        m_Api.gl.glBlendEquationSeparatei(GLuint(i), n[4], n[5]);
                    else
                        m_Api.gl.glBlendEquationSeparate(n[4], n[5]);
                }
            }
        }
    }
    else
    {
        // With no old state, blending may have been left on by someone else, so the disable is
        // sent then too.
        if (oldEnabled || old == nullptr)
            m_Api.Disable(kGLESCapBlend);
        applyMask(0, false);
    }
    if (now.description.reserved[0] != 0)
        m_Api.Enable(kGLESCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kGLESCapSampleAlphaToCoverage);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* deviceState)
{
    const DepthStateGLES* state = static_cast<const DepthStateGLES*>(deviceState);
    if (state == nullptr)
        state = m_DefaultDepth;
    // With a depth surface that has no storage there is nothing to test against, so the requested
    // state gives way to the default, which tests and writes nothing.
    const RenderTargetSetup& active = GetFramebuffers().GetRequestedSetup();
    if (IsSurfaceWithoutStorage(active.depth) && !active.depth->isBackBuffer)
        state = m_DefaultDepth;
    ApplyDepthState(state);
}

void GfxDeviceGLES::ApplyDepthState(const DepthStateGLES* state)
{
    if (state == m_CurrentDepth)
        return;
    const DepthStateGLES* old = m_CurrentDepth;
    m_CurrentDepth = state;
    // A test that always passes and writes nothing leaves every fragment, the depth buffer and the
    // stencil update (the pass operation) as no test does; off, the driver skips the depth stage
    // (a software rasterizer runs the fragments without reading depth).
    if (state->glFunction == GL_ALWAYS && state->write == 0)
        m_Api.Disable(kGLESCapDepthTest);
    else
        m_Api.Enable(kGLESCapDepthTest);
    // Sent even when the test is off, unlike the blend factors. The old record therefore describes
    // what GL holds, and a plain comparison is enough.
    if (old == nullptr || old->glFunction != state->glFunction)
        m_Api.gl.glDepthFunc(state->glFunction);
    if (old == nullptr || old->write != state->write)
        m_Api.gl.glDepthMask(state->write != 0 ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* deviceState, int stencilRef)
{
    const StencilStateGLES* state = static_cast<const StencilStateGLES*>(deviceState);
    // Null keeps the stencil state in use and only opens its write mask to 0xFF.
    if (state == nullptr)
        state = ForceStencilWriteMask(nullptr, 0xFF);
    // The reference counts as well as the state, because GL takes it together with the stencil
    // function: the same state with another reference needs a new call.
    if (state == m_CurrentStencil && stencilRef == m_CurrentStencilRef)
        return;
    m_CurrentStencil = state;
    m_Api.SetStencilState(&state->gl, uint32_t(stencilRef));
    // Two copies with different lives: ForgetCurrentStates resets the first to -1 to force a
    // resend, while the second keeps the requested value for ClearWithForcedMasks.
    m_CurrentStencilRef = stencilRef;
    m_StencilRef = stencilRef;
}

// Applies a raster state with the device's global bias and forced cull mode laid over it. Null
// applies the last requested state again, which is how SetForceCullMode brings its change into
// effect.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* deviceState)
{
    const RasterStateGLES* state = static_cast<const RasterStateGLES*>(deviceState);
    if (state == nullptr)
        state = m_RequestedRaster;
    if (state == nullptr)
        state = static_cast<const RasterStateGLES*>(CreateRasterState(GfxRasterState()));
    // Stored before the overrides so that they do not add up. With a global bias of 2 and a state
    // bias of 1, each call gives 3; had the biased state been kept, the next null call would give
    // 5.
    m_RequestedRaster = state;
    if (m_State.globalDepthBias != 0.0f || m_State.globalSlopeDepthBias != 0.0f)
    {
        RasterStateGLES biased = *state;
        biased.depthBias = SaturatedBias(m_State.globalDepthBias + float(state->depthBias));
        biased.slopeDepthBias = m_State.globalSlopeDepthBias + state->slopeDepthBias;
        state = InternRaster(biased);
    }
    // -1 stands for no forced mode. This step works on the state already biased, so both overrides
    // can apply together.
    if (m_State.forceCullMode != -1)
    {
        RasterStateGLES culled = *state;
        culled.cullMode = uint32_t(m_State.forceCullMode);
        state = InternRaster(culled);
    }
    if (state == m_CurrentRaster)
        return;
    const RasterStateGLES* old = m_CurrentRaster;
    m_CurrentRaster = state;
    if (old == nullptr || old->cullMode != state->cullMode)
        m_Api.SetCullMode(state->cullMode);
    // GL's depth clamp replaces clipping at the near and far planes, so it is enabled when
    // depthClip is 0. Where the driver lacks it, the flag has no effect.
    if (GraphicsCaps::Instance().gles.hasDepthClamp && (old == nullptr || old->depthClip != state->depthClip))
    {
        if (state->depthClip == 0)
            m_Api.Enable(kGLESCapDepthClamp);
        else
            m_Api.Disable(kGLESCapDepthClamp);
    }
    if (old == nullptr || old->depthBias != state->depthBias || old->slopeDepthBias != state->slopeDepthBias)
    {
        // GL takes the slope factor first and the constant units second. The offset is sent even
        // when both are zero, and the capability is then turned off.
        m_Api.gl.glPolygonOffset(state->slopeDepthBias, float(state->depthBias));
        if (state->depthBias == 0 && state->slopeDepthBias == 0.0f)
            m_Api.Disable(kGLESCapPolygonOffsetFill);
        else
            m_Api.Enable(kGLESCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (cullMode == m_State.forceCullMode)
        return;
    m_State.forceCullMode = cullMode;
    m_State.stateChanged = 1;
    SetRasterState(nullptr);
}

// The two flips cancel out: with neither or both set the front is GL_CW, with just one set it is
// GL_CCW.
void GfxDeviceGLES::ApplyFrontFace()
{
    m_Api.gl.glFrontFace(m_FrontFaceInverted == (m_State.userBackfaceFlip != 0) ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if ((m_State.userBackfaceFlip != 0) == enable)
        return;
    m_State.userBackfaceFlip = enable ? 1 : 0;
    m_State.stateChanged = 1;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetInvertFrontFace(bool invert)
{
    if (m_FrontFaceInverted == invert)
        return;
    m_FrontFaceInverted = invert;
    ApplyFrontFace();
}

// Advanced blending that is not coherent gives undefined results where draws overlap without a
// barrier between them. Coherent drivers order the draws themselves, so the call is skipped there.
void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.gl.glBlendBarrier != nullptr)
        m_Api.gl.glBlendBarrier();
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    m_StateRecord->worldMatrixChanged = 1;
}

void GfxDeviceGLES::SetWorldMatrixAndType(const Matrix4x4f& matrix, int type)
{
    GfxDeviceGLES::SetWorldMatrix(matrix);
    // Bit 4 of the type marks a matrix that turns triangles around, so types 4 and 5 invert the
    // front face and type 1 does not. Without it, mirrored objects would have the wrong side
    // culled.
    GfxDeviceGLES::SetInvertFrontFace((type & 4) != 0);
}

void GfxDeviceGLES::SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f& inverse, int type)
{
    StoreWorldMatrix(matrix, true);
    m_StateRecord->worldMatrixChanged = 1;
    GfxDeviceGLES::SetInvertFrontFace((type & 4) != 0);
    m_InverseWorld = inverse;
    // The kept inverse is no longer that of m_InverseWorldKey; m_WorldInverseHanded says whose.
    m_InverseWorldValid = false;
}

// ---- Viewport and scissor ----

void GfxDeviceGLES::SetViewport(const GfxDisplayRect& rect)
{
    // Stored in every mode, but in stereo mode 1 the framebuffer manager is not given it.
    m_Viewport = rect;
    if (m_State.stereoMode != 1)
        GetFramebuffers().SetViewport(rect);
}

// The test itself reaches GL at the next command it affects (the API layer's request): a scissor
// disabled after one light's draw and enabled again for the next costs no GL call.
void GfxDeviceGLES::SetScissorRect(const GfxDisplayRect& rect)
{
    if (!m_ScissorEnabled)
    {
        m_Api.RequestScissorTest(true);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    GetFramebuffers().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    // Only the test goes off. m_Scissor keeps its rectangle, and SetScissorRect replaces it when
    // it turns the test on again.
    m_Api.RequestScissorTest(false);
    m_ScissorEnabled = false;
}

// ---- Clears ----

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    GetFramebuffers().Clear(clearFlags, color, depth, stencil);
}

// glClear obeys the color, depth and stencil write masks, so a mask left closed by the last draw
// would leave the buffer uncleared. The masks are opened through the state methods, not by direct
// GL calls, so the remembered states stay true and the next draw's states are compared correctly.
void GfxDeviceGLES::ClearWithForcedMasks(bool clearColor, bool clearDepth, bool clearStencil, const float color[4], int stencil, float depth)
{
    GLbitfield mask = 0;
    if (clearColor)
    {
        ApplyBlendState(ForceBlendWriteMask(nullptr, 15), 1);
        mask |= GL_COLOR_BUFFER_BIT;
        // Added only where the extension exists, because GL rejects a clear mask with a bit it
        // does not know and then clears nothing.
        if (GraphicsCaps::Instance().gles.hasNVCoverageSample)
            mask |= 0x8000;
    }
    if (clearDepth)
    {
        // Goes straight to ApplyDepthState, since SetDepthState may swap in the default state,
        // whose writes are off. The color mask above avoids SetBlendState in the same way.
        ApplyDepthState(ForceDepthWrite(nullptr, true));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
    {
        // Passes the last requested reference again, so the clear changes the write mask and not
        // the reference used by later draws.
        GetRealGfxDevice().SetStencilState(ForceStencilWriteMask(nullptr, 0xFF), m_StencilRef);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask == 0)
        return;
    ++m_Counters.clears;
    m_Api.Clear(mask, color, false, stencil, depth);
}

// Works on the current device, not on the layer passed in, and does nothing when there is no
// device.
void ClearGLES(GLESApiLayer&, bool clearColor, bool clearDepth, bool clearStencil, const float color[4], int stencil, float depth)
{
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
        device->ClearWithForcedMasks(clearColor, clearDepth, clearStencil, color, stencil, depth);
}

// ---- Mips made after rendering ----

void GfxDeviceGLES::GenerateMipsForPendingSurfaces()
{
    // A surface whose texture has no record or no GL name is passed over, and it leaves the list
    // like the others.
    for (RenderSurfaceBase* surface : m_PendingMipSurfaces)
    {
        const TextureRecordGLES* record = GetTextureRecordGLES(surface->textureID);
        if (record != nullptr && record->name != 0)
            m_Api.GenerateMips(record->name, record->target);
    }
    m_PendingMipSurfaces.clear();
}

// The list holds plain pointers, so a surface must be removed before its memory goes. Adding one
// twice makes its mips twice; RemovePendingMipSurface takes out every occurrence.
void GfxDeviceGLES::AddPendingMipSurface(RenderSurfaceBase* surface)
{
    m_PendingMipSurfaces.push_back(surface);
}

void GfxDeviceGLES::RemovePendingMipSurface(RenderSurfaceBase* surface)
{
    m_PendingMipSurfaces.erase(std::remove(m_PendingMipSurfaces.begin(), m_PendingMipSurfaces.end(), surface), m_PendingMipSurfaces.end());
}

void GenerateMipsForPendingSurfaces()
{
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
        device->GenerateMipsForPendingSurfaces();
}

void AddPendingMipSurface(RenderSurfaceBase* surface)
{
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
        device->AddPendingMipSurface(surface);
}

void RemovePendingMipSurface(RenderSurfaceBase* surface)
{
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
        device->RemovePendingMipSurface(surface);
}

// ---- Textures and programs ----

void GfxDeviceGLES::SetTextures(ShaderType, int count, const TextureBinding* bindings)
{
    // One program's stages share the texture units: every binding is a fragment slot's.
    if (IsDrawTraceOn())
        NoteDrawTraceTextures(count, bindings);
    for (int i = 0; i < count; ++i)
    {
        const TextureRecordGLES* record = GetTextureRecordGLES(bindings[i].textureID);
        // A texture a shader wrote is fetched after the barrier of the next flush.
        if (record != nullptr)
            m_StateRecord->AddPendingBarrierIfNeeded(record->lastWriteStamp, kGLESBarrierTextureFetch);
        // An unknown texture, or one without a GL name yet, binds name 0, which leaves the unit
        // empty instead of keeping the previous texture.
        const GLuint name = record != nullptr ? record->name : 0;
        const GLenum target = record != nullptr && name != 0 ? record->target : GL_TEXTURE_2D;
        const int unit = bindings[i].textureIndex;
        // Hands the unit's present sampler key back, so changing the texture leaves the sampler as
        // it was. The clamp only keeps the lookup of that key inside the array of units.
        m_StateRecord->SetTexture(name, target, unit, m_StateRecord->GetUnit(std::clamp(unit, 0, GLESStateRecord::kTextureUnitCount - 1)).samplerKey);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    if (params.dimension < 2 || params.dimension > 6)
        return;
    const TextureRecordGLES* record = GetTextureRecordGLES(texture);
    if (record == nullptr || record->name == 0)
        return;
    // GL sets texture parameters on the bound texture, so it is bound to unit 0 first. Binding
    // through the state record keeps the record right about what unit 0 now holds.
    m_StateRecord->SetTexture(record->name, record->target, 0, GLESStateRecord::kNone);
    // The texture's own comparison mode: a shadow map keeps comparing when its filter or wraps
    // change (a pooled map given back with its settings reset lost it, and its receivers read
    // depths as shadow terms); other textures leave the mode as it is.
    const GLESSamplerDescription sampler = {params.filterMode, params.wrapU, params.wrapV, params.wrapW, params.anisoLevel,
                                            params.mipBias, record->mipCount > 1, params.shadowSamplingMode};
    m_Api.ApplySamplerState(record->target, sampler, false);
}

void GfxDeviceGLES::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    if (parameters != nullptr)
        ZELKO_DELETE(parameters, kMemGfxDevice);
}

// Writes a constant block and keeps track of the buffer that holds its latest data. Buffers are
// keyed by id and size, so writing the same id with another size moves the block to another
// buffer.
void GfxDeviceGLES::UpdateConstantBuffer(int id, const void* data, int size)
{
    if (size <= 0)
        return;
    const auto pass = m_PassConstantBuffers.find(id);
    // A block of the current pass gets at least the size the pass declares: 64 bytes for a block
    // declared with 256 use the key for 256. Outside a pass the key would be for 64.
    const uint32_t keySize = pass != m_PassConstantBuffers.end() ? std::max(uint32_t(size), pass->second.size) : uint32_t(size);
    const uint64_t key = GLESConstantBufferList::MakeKey(uint32_t(id), keySize);
    GLESConstantBufferList& buffers = m_StateRecord->constantBuffers;
    const auto previous = m_ConstantBufferKeys.find(id);
    // 0 stands for an id not written before. It is read before the map is overwritten, because the
    // old buffer must give up the bind index below.
    const uint64_t previousKey = previous != m_ConstantBufferKeys.end() ? previous->second : 0;
    m_ConstantBufferKeys[id] = key;
    const int index = buffers.GetOrCreate(key, data, uint32_t(size));
    // A block that is not the pass's own is bound later, by SetConstantBuffers.
    if (pass == m_PassConstantBuffers.end())
        return;
    // One block of the name at the pass's bind index: the one just written.
    if (previousKey != 0 && previousKey != key)
        buffers.SetBindIndex(buffers.Find(previousKey), -1);
    buffers.SetBindIndex(index, pass->second.bindIndex);
}

// Binds the latest buffer of each id. Without bindIndices the position in the list is the index,
// so the third id goes to index 2. An id that has not been written yet is skipped.
void GfxDeviceGLES::SetConstantBuffers(int count, const int* ids, const int* bindIndices)
{
    for (int i = 0; i < count; ++i)
    {
        auto found = m_ConstantBufferKeys.find(ids[i]);
        if (found == m_ConstantBufferKeys.end())
            continue;
        const int index = m_StateRecord->constantBuffers.Find(found->second);
        if (index >= 0)
            m_StateRecord->constantBuffers.SetBindIndex(index, bindIndices != nullptr ? bindIndices[i] : i);
    }
}

// ---- Buffers and draws ----

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc)
{
    // The GL calls take signed sizes (GLsizeiptr) and strides (GLsizei): what does not fit them
    // would reach GL wrapped.
    ZELKO_FAIL_IF(desc.size > uint64_t(std::numeric_limits<GLsizeiptr>::max()) ||
                  desc.stride > uint32_t(std::numeric_limits<GLsizei>::max()), nullptr,
                  "CreateBuffer: a buffer of %llu bytes with stride %u does not fit the GL calls", (unsigned long long)desc.size,
                  desc.stride);
    // The buffer is entered in the live list and the compute registry, and DeleteBuffer takes it
    // out of both. The destructor finds buffers left over through that list.
    BufferGLES* buffer = ZELKO_NEW_ALIGNED(BufferGLES, kMemGfxDevice, 16)(GLESBufferManager::Get(), desc);
    LinkBuffer(buffer);
    RegisterComputeBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    // Null data still gives the buffer storage but does not count as an upload.
    static_cast<BufferGLES*>(buffer)->GiveStorage(data);
    if (data != nullptr)
    {
        ++m_Counters.bufferUploads;
        AddBufferUploadStatistic(buffer->desc.target, buffer->desc.size);
    }
}

void GfxDeviceGLES::UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange*, int)
{
    if (buffer == nullptr || data == nullptr)
        return;
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    DataBufferGLES* storage = gles->EnsureDataBuffer(0, buffer->desc.size, gles->GetUsage());
    if (storage != nullptr)
        storage->Upload(0, buffer->desc.size, data);
    ++m_Counters.bufferUploads;
    AddBufferUploadStatistic(buffer->desc.target, buffer->desc.size);
}

// Opens a write and returns the memory to fill, either mapped GL memory or a staging copy.
// EndBufferWrite must follow to make the data reach GL. Null means that the buffer is null, the
// range is invalid, or there is no storage or mapping.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    const size_t capacity = buffer->desc.size;
    // A range outside the buffer would hand out memory past its storage.
    ZELKO_FAIL_IF(offset > capacity || (size == 0 && offset == capacity) || size > capacity - offset, nullptr,
                  "BeginBufferWrite: the range at %zu of %zu bytes lies outside the buffer of %zu bytes", offset, size, capacity);
    // A size of 0 means up to the end: offset 64 in a buffer of 256 bytes gives 192.
    if (size == 0)
        size = capacity - offset;
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    // There is one entry per buffer, so a second begin before the end replaces the first range.
    // The entry outlives the write, which lets its staging memory be used again.
    BufferWrite& write = m_BufferWrites[buffer];
    write.offset = offset;
    write.size = size;
    write.mapped = false;
    const uint32_t mode = buffer->desc.usage;
    if (GraphicsCaps::Instance().gles.hasMapBufferRange && (mode == 1 || mode == 2))
    {
        // Mode 1 asks for storage up to the end of the range and lets GL drop the old bytes in it.
        // Mode 2 asks for the full capacity on a write at offset 0; writes at later offsets
        // continue in the storage already there.
        DataBufferGLES* storage = nullptr;
        // Unsynchronized means that GL does not wait for draws still reading the range, so the
        // caller must not overwrite bytes in use. With explicit flushing, only what EndBufferWrite
        // flushes is sure to reach the buffer.
        GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        if (mode == 1)
        {
            storage = gles->EnsureDataBuffer(0, offset + size, gles->GetUsage());
            access |= GL_MAP_INVALIDATE_RANGE_BIT;
        }
        else
            storage = offset == 0 ? gles->EnsureDataBuffer(0, capacity, gles->GetUsage()) : gles->GetDataBuffer();
        if (storage == nullptr)
            return nullptr;
        void* pointer = storage->Map(offset, size, access);
        write.mapped = pointer != nullptr;
        return pointer;
    }
    // Sized for the whole buffer, not the range, so that the same offset serves the staging memory
    // and the GL buffer.
    if (write.staging.size() < capacity)
        write.staging.resize(capacity);
    return write.staging.data() + offset;
}

// Closes the write opened by BeginBufferWrite, and does nothing for a buffer without one. Writing
// fewer bytes than were asked for is fine: only bytesWritten are sent.
void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    auto found = buffer != nullptr ? m_BufferWrites.find(buffer) : m_BufferWrites.end();
    if (found == m_BufferWrites.end())
        return;
    BufferWrite& write = found->second;
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    const bool tooLong = bytesWritten > write.size;
    if (tooLong)
        ErrorString(Format("EndBufferWrite: %zu bytes written into a write of %zu bytes; nothing is uploaded", bytesWritten, write.size).c_str());
    if (write.mapped)
    {
        // The offset is 0 because a flush counts from the start of the mapped range, not from the
        // start of the buffer.
        if (!tooLong && bytesWritten > 0)
            gles->GetDataBuffer()->Flush(0, bytesWritten);
        // Done for a write that was too long as well, since GL does not allow draws from a buffer
        // that is still mapped this way.
        gles->GetDataBuffer()->Unmap();
        write.mapped = false;
    }
    else if (!tooLong)
    {
        DataBufferGLES* storage = gles->EnsureDataBuffer(0, std::max<size_t>(write.offset + bytesWritten, buffer->desc.size), gles->GetUsage());
        if (storage != nullptr && bytesWritten > 0)
            storage->Upload(write.offset, bytesWritten, write.staging.data() + write.offset);
        // Usage 0 gives its staging memory back after the write. Swapping with an empty vector
        // frees it, where clear would keep the capacity. The other usages keep it for their next
        // write.
        if (buffer->desc.usage == 0)
            std::vector<uint8_t>().swap(write.staging);
    }
    if (!tooLong)
    {
        ++m_Counters.bufferUploads;
        AddBufferUploadStatistic(buffer->desc.target, bytesWritten);
    }
}

// Takes the buffer out of everything that refers to it before freeing it. Anything new that keeps
// a buffer's address needs its removal here.
void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The map is keyed by address, so an entry left behind would be taken for the open write of a
    // later buffer made at the same address.
    m_BufferWrites.erase(buffer);
    if (buffer == m_TempBuffer)
        m_TempBuffer = nullptr;
    UnlinkBuffer(buffer);
    if (m_Skinning != nullptr)
        m_Skinning->DropRequests(nullptr, buffer);
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    ForgetComputeBuffer(gles);
    ZELKO_DELETE(gles, kMemGfxDevice);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Large shared buffers where the capabilities ask for streaming, else one buffer per chunk.
    if (GraphicsCaps::Instance().gles.useStreamBuffers != 0)
        return ZELKO_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 0x100000, 0x10000);
    return ZELKO_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 1, 0, 0);
}

// ---- Render targets and surfaces ----

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    GLESFramebufferManager& framebuffers = GetFramebuffers();
    // Flag 0x10 binds the targets in GL at once and skips the comparison below. Otherwise the
    // change is held as pending, and several changes in a row can end in one bind.
    const bool applyNow = (setup.flags & 0x10) != 0;
    // The key is made once: the comparison and the framebuffer cache both take it.
    const GLESFramebufferKey key = GLESFramebufferKey::FromSetup(setup);
    if (!applyNow && key == GLESFramebufferKey::FromSetup(framebuffers.GetRequestedSetup()))
        return;
    ++m_Counters.renderTargetChanges;
    framebuffers.SetRenderTargets(setup, key);
    if (applyNow)
        framebuffers.ApplyPending(false);
    // The eye viewport follows the new target.
    if (m_State.stereoMode != kSinglePassStereoNone)
        m_SinglePassStereo.ChangeMode(m_State.stereoMode, m_State.stereoMode, GetViewportCopy());
}

// Reads the requested targets, which may not be bound in GL yet. An index outside the setup gives
// null.
RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    const RenderTargetSetup& setup = GetFramebuffers().GetRequestedSetup();
    return index >= 0 && index < setup.colorCount && index < kMaxSupportedRenderTargets ? setup.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return GetFramebuffers().GetRequestedSetup().depth;
}

int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return GetFramebuffers().GetRequestedSetup().colorCount;
}

void GfxDeviceGLES::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    GetFramebuffers().SetBackBufferSurfaces(color, depth);
    GfxDevice::SetBackBufferSurfaces(color, depth);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase** surface)
{
    if (surface != nullptr && *surface != nullptr)
        GetFramebuffers().DiscardContents(*surface);
}

// The casts to RenderSurfaceGLES in the methods below count on surface records allocated with this
// size.
size_t GfxDeviceGLES::GetRenderSurfaceRecordSize(bool) const
{
    return sizeof(RenderSurfaceGLES);
}

// Gives a texture ID to a surface that has none, if its depth and its sample count are both at
// least 2. With depth 2 and 4 samples it gets one; with depth 1 and 4 samples it stays at 0.
void GfxDeviceGLES::EnsureSurfaceTextureID(RenderSurfaceBase* surface)
{
    if (surface->textureID == 0 && surface->depth >= 2 && surface->samples >= 2)
        surface->textureID = CreateTextureID();
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t)
{
    EnsureSurfaceTextureID(surface);
    // A format outside the table is treated as format 0.
    const int index = surface->format >= 0 && surface->format < int(sizeof(kRenderTextureGraphicsFormats) / sizeof(kRenderTextureGraphicsFormats[0]))
                          ? surface->format
                          : 0;
    const int32_t sRGB = kRenderTextureGraphicsFormats[index][1];
    // The second column counts only when the flag is set and the entry is not 0. Format 20 gives
    // 57 with the flag and 59 without it.
    const int32_t format = (surface->flags & kSurfaceSRGB) != 0 && sRGB != 0 ? sRGB : kRenderTextureGraphicsFormats[index][0];
    CreateColorRenderSurfaceGLES(m_Api, *static_cast<RenderSurfaceGLES*>(surface), format);
    return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t)
{
    EnsureSurfaceTextureID(surface);
    // For a depth surface the format is already a graphics format and not an index into the table
    // above. Zero or less selects the fallback.
    const int32_t format = surface->format > 0 ? surface->format : GetDepthGraphicsFormatFallback(2);
    CreateDepthRenderSurfaceGLES(m_Api, *static_cast<RenderSurfaceGLES*>(surface), format);
    return true;
}

// Detaches the surface from the framebuffers before its GL objects go, so no cached framebuffer is
// found again with a deleted attachment.
void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES& gles = *static_cast<RenderSurfaceGLES*>(surface);
    // Framebuffer names belong to their own context and cannot be deleted from another one. The
    // other contexts' managers are therefore told to forget the surface, while the current one
    // destroys what it has made.
    GLESContextState* current = m_ContextTable->GetCurrent();
    m_ContextTable->ForEachState([&](GLESContextState& state) {
        if (&state != current)
            state.framebuffers->ForgetSurface(gles);
    });
    GetFramebuffers().DestroySurface(gles, *m_ContextTable);
    DestroyRenderSurfaceGLES(m_Api, gles);
}

void GfxDeviceGLES::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID)
{
    AliasRenderSurfaceGLES(*static_cast<RenderSurfaceGLES*>(surface), previousTextureID);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    // Without a GL name there is nothing to label, and the text is not kept for later. Label kind
    // 7 is used for textures, 0 for buffers.
    const TextureRecordGLES* record = GetTextureRecordGLES(texture);
    if (record != nullptr && record->name != 0)
        m_Api.SetObjectLabel(7, record->name, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    DataBufferGLES* data = buffer != nullptr ? static_cast<BufferGLES*>(buffer)->GetDataBuffer() : nullptr;
    if (data != nullptr)
        m_Api.SetObjectLabel(0, data->GetName(), name);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations->GetVertexDeclaration(channels);
}

void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    DataBufferGLES* data = buffer != nullptr ? static_cast<BufferGLES*>(buffer)->GetDataBuffer() : nullptr;
    // The pointer carries the GL buffer name as a number and must not be dereferenced. Null means
    // there is no GL buffer, which is unambiguous because GL does not give out 0 as a buffer name.
    return data != nullptr ? reinterpret_cast<void*>(uintptr_t(data->GetName())) : nullptr;
}
