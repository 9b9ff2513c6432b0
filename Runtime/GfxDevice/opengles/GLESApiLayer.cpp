/*
 * Loads the GL entry points for a device level and offers checked access to driver strings,
 * extensions, errors and debug labels. Init drives the start: it records the context, makes this
 * layer the current one, loads core names and then extension aliases, lets the capability setup
 * adjust the level, and builds the translation tables from the result. The extension queries read
 * through the slots just loaded and choose their method by m_Level, so the level and the core pass
 * come before any alias. The current-layer pointer and the buffer-binding workaround are
 * process-wide, while the entry points belong to each layer.
 */
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include <dlfcn.h>
#include <cstring>
#include <string_view>
// Has to stand before the EGL header, whose platform part would otherwise pull in the X11 headers
// and their macros on Linux.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/GLESContextProvider.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
// One row per device level, starting with the first level after none, so GetLevelInfo subtracts 1.
// The first two numbers are the GL version, such as 3 and 1.
const GLESLevelInfo kLevelInfo[kGLESDeviceLevelCount - 1] = {
    {2, 0, 0xe3},     {3, 0, 0xeeb},    {3, 1, 0x10ceeb}, {3, 1, 0x10ceeb}, {3, 2, 0x1eff},   {3, 3, 0x1eff},
    {4, 0, 0x1eff},   {4, 1, 0x133eff}, {4, 2, 0x133eff}, {4, 3, 0x13feff}, {4, 4, 0x13feff}, {4, 5, 0x13feff},
};

// The design's device layer reads the current layer without a device reference. Written only
// while a device starts.
GLESApiLayer* s_CurrentLayer = nullptr;

// Slots that only an extension alias fills: their own names are not looked up in the core pass.
constexpr std::string_view kAliasOnlySlots[] = {
    "glFramebufferTextureMultiviewOVR", "glFramebufferTextureMultisampleMultiviewOVR", "glFramebufferTexture2DMultisample",
    "glResolveMultisampleFramebufferAPPLE", "glBlendBarrier", "glObjectLabel", "glGetObjectLabel", "glPushDebugGroup",
    "glPopDebugGroup", "glLabelObjectEXT", "glGetObjectLabelEXT", "glPushGroupMarkerEXT", "glPopGroupMarkerEXT",
    "glDebugMessageControl", "glDebugMessageCallback", "glDebugMessageInsert", "glTextureView",
    "glTexStorage2DMultisample", "glTexBuffer", "glMapBufferOES", "glTexPageCommitment",
};

// A plain linear search is enough, as it runs only while entry points are loaded.
constexpr bool IsAliasOnlySlot(std::string_view name)
{
    for (std::string_view slot : kAliasOnlySlots)
        if (slot == name)
            return true;
    return false;
}

// The first address found wins, which makes the order of calls in LoadAliases an order of
// preference. A null address leaves the slot open for the next candidate.
template<typename Slot>
void FillIfNull(Slot& slot, void* address)
{
    if (slot == nullptr && address != nullptr)
        slot = reinterpret_cast<Slot>(address);
}

// Overwrites whatever the slot holds, even with null, so the caller checks the address first.
template<typename Slot>
void Fill(Slot& slot, void* address)
{
    slot = reinterpret_cast<Slot>(address);
}

const char* GLErrorText(GLenum code)
{
    switch (code)
    {
        case 0x500: return "GL_INVALID_ENUM: enum argument out of range";
        case 0x501: return "GL_INVALID_VALUE: Numeric argument out of range";
        case 0x502: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case 0x503: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case 0x504: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case 0x505: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case 0x506: return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}

// Whether name appears in a blank-separated list as a whole word.
bool ListContainsWord(const char* list, const char* name)
{
    const size_t length = strlen(name);
    if (length == 0)
        return false;
    // Searching on from at + 1 lets a later whole word count after a partial hit. For
    // GL_OVR_multiview in "GL_OVR_multiview2 GL_OVR_multiview", the first hit is followed by '2'
    // and rejected, and the second ends the list and matches. An empty name is refused above
    // because strstr finds it everywhere.
    for (const char* at = strstr(list, name); at != nullptr; at = strstr(at + 1, name))
    {
        // The test against list comes first, so at[-1] is not read before the start of the string.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// The element-array rebind workaround, process-wide as the slot it wraps: the driver's glBindBuffer
// and the array buffer last bound through it.
PFNGLBINDBUFFERPROC s_WrappedBindBuffer = nullptr;
GLuint s_LastArrayBuffer = 0;

// With array buffer 5 bound, binding element buffer 9 sends the driver element 9 and then array 5
// again. The inner calls go to the wrapped driver function, not through the slot, which would
// recurse.
void GL_APIENTRY BindBufferRestoringArrayBuffer(GLenum target, GLuint buffer)
{
    s_WrappedBindBuffer(target, buffer);
    if (target == GL_ARRAY_BUFFER)
        s_LastArrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        s_WrappedBindBuffer(GL_ARRAY_BUFFER, s_LastArrayBuffer);
}
}

// Symbols already linked into the process are preferred, and EGL is asked only for the rest. A
// non-null result does not prove that the driver supports the function, since eglGetProcAddress
// may answer for names it does not implement.
void* ResolveGLEntryPoint(const char* name)
{
    // The program's own symbol namespace, opened once; it lives as long as the process.
    static void* const s_ProgramImage = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY);
    if (s_ProgramImage != nullptr)
        if (void* address = dlsym(s_ProgramImage, name))
            return address;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

uint64_t GetCurrentGLESContextHandle()
{
    // The provider's 0 is mapped to the invalid handle, the one value SetContextHandle refuses to
    // store.
    const uint64_t handle = GetGLESContextProvider().currentContext();
    return handle != 0 ? handle : kGLESInvalidContextHandle;
}

// Leaves every entry point null and marks the cached bindings as unknown; the layer is usable only
// after Init. The translation tables are allocated here, owned by the layer and filled later by
// Init.
GLESApiLayer::GLESApiLayer()
    : gl(), m_Translation(ZELKO_NEW(GLESTranslationTables, kMemGfxDevice)()), m_ContextHandle(kGLESInvalidContextHandle),
      m_StateCacheValid(false), m_Level(kGLESDeviceLevelNone), m_Program(0), m_ProgramHasTessellation(false),
      m_Framebuffers{kGLESNoContextBoundName, kGLESNoContextBoundName}, m_Buffers(), m_VertexArray(kGLESNoContextBoundName),
      m_DefaultVertexArray(kGLESNoContextBoundName), m_EnabledVertexAttributes(0), m_VertexInputStamp(1), m_CullMode(0), m_PatchVertices(0),
      m_Stencil(nullptr), m_StencilReference(0), m_EnableBits(0), m_Wireframe(0), m_ClipDistances(0),
      m_ActiveTextureUnit(0), m_TextureNames(), m_Samplers(), m_WorldMatrixChanged(nullptr)
{
    for (GLenum& target : m_TextureUnitTargets)
        target = 0;
    for (VertexAttributeRecord& attribute : m_VertexAttributes)
        attribute = VertexAttributeRecord{0, 0xFFFFFFFFu, 0};
}

GLESApiLayer::~GLESApiLayer()
{
    // Clears the pointer only when it is this layer's own, so destroying an old layer does not
    // unset one that was made current after it.
    if (s_CurrentLayer == this)
        s_CurrentLayer = nullptr;
    ZELKO_DELETE(m_Translation, kMemGfxDevice);
}

GLESApiLayer* GLESApiLayer::GetCurrent()
{
    return s_CurrentLayer;
}

void GLESApiLayer::SetCurrent(GLESApiLayer* layer)
{
    s_CurrentLayer = layer;
}

// An invalid level asserts and then still gets the first row, so the returned reference is valid
// even where Assert does not stop the program.
const GLESLevelInfo& GLESApiLayer::GetLevelInfo(GLESDeviceLevel level)
{
    Assert(level >= kGLESDeviceLevelES20 && level < kGLESDeviceLevelCount);
    if (level < kGLESDeviceLevelES20 || level >= kGLESDeviceLevelCount)
        return kLevelInfo[0];
    return kLevelInfo[level - 1];
}

GLESDeviceLevel GLESApiLayer::Init(GLESDeviceLevel requested, GLESEntryPointResolver resolver)
{
    // The result is ignored: with no current context, the handle stored earlier stays in place.
    SetContextHandle(GetCurrentGLESContextHandle());
    SetCurrent(this);
    GraphicsCaps& caps = GraphicsCaps::Instance();
    caps.gles.level = int32_t(requested);
    LoadEntryPoints(requested, resolver);
    // The requested level is provisional. InitGLESCaps receives the address of this copy and may
    // change it, and the value it leaves is the one the tables are built for and the caller gets
    // back.
    GLESDeviceLevel level = requested;
    InitGLESCaps(*this, caps, &level);
    m_Level = level;
    m_Translation->Build(caps, level);
    // The constructor left these at 0; from here on each unit starts out as a 2D texture unit.
    for (GLenum& target : m_TextureUnitTargets)
        target = GL_TEXTURE_2D;
    // The flag is read after the capability setup, and glBindBuffer must be loaded before it can
    // be wrapped.
    if (caps.gles.rebindArrayBufferAfterElementArray)
        InstallElementArrayWorkaround();
    return level;
}

void GLESApiLayer::InstallElementArrayWorkaround()
{
    // If the slot already holds the wrapper, wrapping it again would make the wrapper call itself
    // without end.
    if (gl.glBindBuffer == nullptr || gl.glBindBuffer == &BindBufferRestoringArrayBuffer)
        return;
    // When a later layer loads the same driver function, the recorded array buffer is kept and
    // only the slot is replaced.
    if (gl.glBindBuffer != s_WrappedBindBuffer)
    {
        // Another driver entry: what the old one bound says nothing about this one.
        s_WrappedBindBuffer = gl.glBindBuffer;
        s_LastArrayBuffer = 0;
    }
    gl.glBindBuffer = &BindBufferRestoringArrayBuffer;
}

// After this call, the next element-array bind restores array buffer 0, until another array-buffer
// bind is recorded.
void GLESApiLayer::ForgetArrayBufferOfElementArrayWorkaround()
{
    s_LastArrayBuffer = 0;
}

void GLESApiLayer::LoadEntryPoints(GLESDeviceLevel level, GLESEntryPointResolver resolver)
{
    // Set before any lookup, because DriverReportsExtension picks the way it reads the extension
    // list from m_Level.
    m_Level = level;
    // Empties all slots, so no pointer from an earlier load survives and the FillIfNull calls
    // start from this load's results.
    gl = GLESEntryPoints();
// Expands to one lookup per slot under the slot's own name. Alias-only slots are skipped and stay
// null unless an alias fills them later.
#define GLES_LOAD_CORE_ENTRY_POINT(name, type) \
    if (!IsAliasOnlySlot(#name))               \
        gl.name = reinterpret_cast<type>(resolver(#name));
    GLES_ENTRY_POINTS(GLES_LOAD_CORE_ENTRY_POINT)
#undef GLES_LOAD_CORE_ENTRY_POINT

    if (QueryExtension("GL_ARB_draw_buffers_blend"))
    {
        // The ARB names serve only where the core lookup returned null. The extension query itself
        // works because the core pass has just loaded the string functions.
        FillIfNull(gl.glBlendFuncSeparatei, resolver("glBlendFuncSeparateiARB"));
        FillIfNull(gl.glBlendEquationi, resolver("glBlendEquationiARB"));
        FillIfNull(gl.glBlendEquationSeparatei, resolver("glBlendEquationSeparateiARB"));
    }
    LoadAliases(level, resolver);
}

// Runs after the core pass. Most rows only fill empty slots, so a core function keeps its place
// over a suffixed one, and the earlier of two aliases wins.
void GLESApiLayer::LoadAliases(GLESDeviceLevel level, GLESEntryPointResolver resolver)
{
    // EGL answers any name, so a suffixed entry point counts only when the driver reports the
    // extension it belongs to; the rows below that depend on no option check that themselves.
    auto fromExtension = [&](const char* name, const char* extension, const char* other = nullptr) -> void* {
        // Asks the driver directly, so the rows using this helper ignore the no-extensions option,
        // while those guarded by QueryExtension obey it. Either of the two extensions is enough.
        if (!DriverReportsExtension(extension) && (other == nullptr || !DriverReportsExtension(other)))
            return nullptr;
        return resolver(name);
    };
    const bool es = IsGLESDeviceLevelES(level);

    // The one row that replaces a core function: when either extension is reported and the name
    // resolves, its version takes the slot. The null test keeps a failed lookup from erasing the
    // core pointer.
    if (void* multisample = fromExtension("glRenderbufferStorageMultisampleEXT", "GL_EXT_multisampled_render_to_texture",
                                          "GL_EXT_framebuffer_multisample"))
        Fill(gl.glRenderbufferStorageMultisample, multisample);
    // The vendor variants follow in order of preference and matter only while the slot is still
    // empty.
    FillIfNull(gl.glRenderbufferStorageMultisample,
               fromExtension("glRenderbufferStorageMultisampleIMG", "GL_IMG_multisampled_render_to_texture"));
    FillIfNull(gl.glRenderbufferStorageMultisample,
               fromExtension("glRenderbufferStorageMultisampleAPPLE", "GL_APPLE_framebuffer_multisample"));
    FillIfNull(gl.glRenderbufferStorageMultisample,
               fromExtension("glRenderbufferStorageMultisampleNV", "GL_NV_framebuffer_multisample"));
    FillIfNull(gl.glFramebufferTexture2DMultisample,
               fromExtension("glFramebufferTexture2DMultisampleEXT", "GL_EXT_multisampled_render_to_texture"));
    FillIfNull(gl.glFramebufferTexture2DMultisample,
               fromExtension("glFramebufferTexture2DMultisampleIMG", "GL_IMG_multisampled_render_to_texture"));
    FillIfNull(gl.glResolveMultisampleFramebufferAPPLE,
               fromExtension("glResolveMultisampleFramebufferAPPLE", "GL_APPLE_framebuffer_multisample"));

    if (es)
    {
        // On ES, KHR_debug gives its functions a KHR suffix, so each one is looked up by that name
        // and stored in the unsuffixed slot. Callers then use one slot on both ES and desktop.
        FillIfNull(gl.glDebugMessageControl, fromExtension("glDebugMessageControlKHR", "GL_KHR_debug"));
        FillIfNull(gl.glDebugMessageCallback, fromExtension("glDebugMessageCallbackKHR", "GL_KHR_debug"));
        FillIfNull(gl.glDebugMessageInsert, fromExtension("glDebugMessageInsertKHR", "GL_KHR_debug"));
        FillIfNull(gl.glObjectLabel, fromExtension("glObjectLabelKHR", "GL_KHR_debug"));
        FillIfNull(gl.glGetObjectLabel, fromExtension("glGetObjectLabelKHR", "GL_KHR_debug"));
        FillIfNull(gl.glPushDebugGroup, fromExtension("glPushDebugGroupKHR", "GL_KHR_debug"));
        FillIfNull(gl.glPopDebugGroup, fromExtension("glPopDebugGroupKHR", "GL_KHR_debug"));
    }
    else if (IsGLESDeviceLevelDesktop(level))
    {
        // Desktop GL uses the unsuffixed names. They are resolved here because the core pass skips
        // these slots, and no extension is asked for.
        FillIfNull(gl.glDebugMessageControl, resolver("glDebugMessageControl"));
        FillIfNull(gl.glDebugMessageCallback, resolver("glDebugMessageCallback"));
        FillIfNull(gl.glDebugMessageInsert, resolver("glDebugMessageInsert"));
        FillIfNull(gl.glObjectLabel, resolver("glObjectLabel"));
        FillIfNull(gl.glGetObjectLabel, resolver("glGetObjectLabel"));
        FillIfNull(gl.glPushDebugGroup, resolver("glPushDebugGroup"));
        FillIfNull(gl.glPopDebugGroup, resolver("glPopDebugGroup"));
    }
    FillIfNull(gl.glPushGroupMarkerEXT, fromExtension("glPushGroupMarkerEXT", "GL_EXT_debug_marker"));
    FillIfNull(gl.glPopGroupMarkerEXT, fromExtension("glPopGroupMarkerEXT", "GL_EXT_debug_marker"));
    FillIfNull(gl.glLabelObjectEXT, fromExtension("glLabelObjectEXT", "GL_EXT_debug_label"));
    FillIfNull(gl.glGetObjectLabelEXT, fromExtension("glGetObjectLabelEXT", "GL_EXT_debug_label"));

    const char* const kQueryExtension = "GL_EXT_disjoint_timer_query";
    const char* const kOcclusionExtension = "GL_EXT_occlusion_query_boolean";
    for (int pass = 0; pass < 2; ++pass)
    {
        FillIfNull(gl.glGenQueries, fromExtension("glGenQueriesEXT", kQueryExtension, kOcclusionExtension));
        FillIfNull(gl.glDeleteQueries, fromExtension("glDeleteQueriesEXT", kQueryExtension, kOcclusionExtension));
        FillIfNull(gl.glBeginQuery, fromExtension("glBeginQueryEXT", kQueryExtension, kOcclusionExtension));
        FillIfNull(gl.glEndQuery, fromExtension("glEndQueryEXT", kQueryExtension, kOcclusionExtension));
        // The first pass tries the EXT name of the 64-bit result getter, and the second tries the
        // NV name only if the slot is still empty.
        if (pass == 0)
            FillIfNull(gl.glGetQueryObjectui64v, fromExtension("glGetQueryObjectui64vEXT", kQueryExtension, "GL_EXT_timer_query"));
        else
            FillIfNull(gl.glGetQueryObjectui64v, fromExtension("glGetQueryObjectui64vNV", "GL_NV_timer_query"));
    }

    // A level that takes neither branch keeps this slot null, because the core pass does not look
    // the name up.
    if (level == kGLESDeviceLevelES31 || level == kGLESDeviceLevelES31AEP)
        FillIfNull(gl.glTexBuffer, fromExtension("glTexBufferEXT", "GL_EXT_texture_buffer"));
    else if (level >= kGLESDeviceLevelGL43)
        FillIfNull(gl.glTexBuffer, resolver("glTexBuffer"));

    // The ARB extension uses the unsuffixed name, as core GL does, so both share a branch.
    // BindImageTexture tests this slot for null before it makes a linear view of an sRGB texture.
    if (level >= kGLESDeviceLevelGL43 || QueryExtension("GL_ARB_texture_view"))
        FillIfNull(gl.glTextureView, resolver("glTextureView"));
    else if (QueryExtension("GL_OES_texture_view"))
        FillIfNull(gl.glTextureView, resolver("glTextureViewOES"));
    else if (QueryExtension("GL_EXT_texture_view"))
        FillIfNull(gl.glTextureView, resolver("glTextureViewEXT"));

    if (QueryExtension("GL_OES_texture_3D"))
    {
        FillIfNull(gl.glTexImage3D, resolver("glTexImage3DOES"));
        FillIfNull(gl.glTexSubImage3D, resolver("glTexSubImage3DOES"));
    }
    if (QueryExtension("GL_OES_vertex_array_object"))
    {
        FillIfNull(gl.glBindVertexArray, resolver("glBindVertexArrayOES"));
        FillIfNull(gl.glDeleteVertexArrays, resolver("glDeleteVertexArraysOES"));
        FillIfNull(gl.glGenVertexArrays, resolver("glGenVertexArraysOES"));
    }
    // One vendor's name is chosen by the extension reported; the NV name is not tried when the EXT
    // extension is present but its lookup fails.
    if (QueryExtension("GL_EXT_draw_buffers"))
        FillIfNull(gl.glDrawBuffers, resolver("glDrawBuffersEXT"));
    else if (QueryExtension("GL_NV_draw_buffers"))
        FillIfNull(gl.glDrawBuffers, resolver("glDrawBuffersNV"));
    if (QueryExtension("GL_NV_read_buffer"))
        FillIfNull(gl.glReadBuffer, resolver("glReadBufferNV"));
    if (QueryExtension("GL_NV_framebuffer_blit"))
        FillIfNull(gl.glBlitFramebuffer, resolver("glBlitFramebufferNV"));
    // The discard function takes the same three arguments as glInvalidateFramebuffer, a target, a
    // count and an attachment list, so it can sit in that slot.
    if (QueryExtension("GL_EXT_discard_framebuffer"))
        FillIfNull(gl.glInvalidateFramebuffer, resolver("glDiscardFramebufferEXT"));
    if (QueryExtension("GL_EXT_map_buffer_range"))
    {
        FillIfNull(gl.glMapBufferRange, resolver("glMapBufferRangeEXT"));
        FillIfNull(gl.glFlushMappedBufferRange, resolver("glFlushMappedBufferRangeEXT"));
        // Two names can provide the unmap function: the OES one is tried first, and the EXT one
        // only if that gave null.
        FillIfNull(gl.glUnmapBuffer, resolver("glUnmapBufferOES"));
        FillIfNull(gl.glUnmapBuffer, resolver("glUnmapBufferEXT"));
    }
    if (QueryExtension("GL_OES_map_buffer"))
    {
        FillIfNull(gl.glMapBufferOES, resolver("glMapBufferOES"));
        FillIfNull(gl.glUnmapBuffer, resolver("glUnmapBufferOES"));
    }
    if (QueryExtension("GL_OES_get_program_binary"))
    {
        FillIfNull(gl.glGetProgramBinary, resolver("glGetProgramBinaryOES"));
        FillIfNull(gl.glProgramBinary, resolver("glProgramBinaryOES"));
    }
    if (QueryExtension("GL_OES_copy_image"))
        FillIfNull(gl.glCopyImageSubData, resolver("glCopyImageSubDataOES"));
    else if (QueryExtension("GL_EXT_copy_image"))
        FillIfNull(gl.glCopyImageSubData, resolver("glCopyImageSubDataEXT"));
    if (QueryExtension("GL_OES_tessellation_shader"))
        FillIfNull(gl.glPatchParameteri, resolver("glPatchParameteriOES"));
    else if (QueryExtension("GL_EXT_tessellation_shader"))
        FillIfNull(gl.glPatchParameteri, resolver("glPatchParameteriEXT"));
    // Both base-vertex functions are taken from the same extension, so the plain and the instanced
    // draw do not mix vendors.
    if (QueryExtension("GL_OES_draw_elements_base_vertex"))
    {
        FillIfNull(gl.glDrawElementsBaseVertex, resolver("glDrawElementsBaseVertexOES"));
        FillIfNull(gl.glDrawElementsInstancedBaseVertex, resolver("glDrawElementsInstancedBaseVertexOES"));
    }
    else if (QueryExtension("GL_EXT_draw_elements_base_vertex"))
    {
        FillIfNull(gl.glDrawElementsBaseVertex, resolver("glDrawElementsBaseVertexEXT"));
        FillIfNull(gl.glDrawElementsInstancedBaseVertex, resolver("glDrawElementsInstancedBaseVertexEXT"));
    }
    if (QueryExtension("GL_ARB_sparse_texture"))
        FillIfNull(gl.glTexPageCommitment, resolver("glTexPageCommitmentARB"));
    else if (QueryExtension("GL_EXT_sparse_texture"))
        FillIfNull(gl.glTexPageCommitment, resolver("glTexPageCommitmentEXT"));
    if (QueryExtension("GL_EXT_texture_storage"))
    {
        FillIfNull(gl.glTexStorage2D, resolver("glTexStorage2DEXT"));
        FillIfNull(gl.glTexStorage3D, resolver("glTexStorage3DEXT"));
    }
    if (QueryExtension("GL_KHR_blend_equation_advanced"))
        FillIfNull(gl.glBlendBarrier, resolver("glBlendBarrierKHR"));
    else if (QueryExtension("GL_NV_blend_equation_advanced"))
        FillIfNull(gl.glBlendBarrier, resolver("glBlendBarrierNV"));
    // Limited to the ES levels from 3.0 up to 3.1 AEP. The multisampled variant is nested because
    // it is of use only together with plain multiview.
    if (level >= kGLESDeviceLevelES30 && level <= kGLESDeviceLevelES31AEP && QueryExtension("GL_OVR_multiview"))
    {
        FillIfNull(gl.glFramebufferTextureMultiviewOVR, resolver("glFramebufferTextureMultiviewOVR"));
        if (QueryExtension("GL_OVR_multiview_multisampled_render_to_texture"))
            FillIfNull(gl.glFramebufferTextureMultisampleMultiviewOVR, resolver("glFramebufferTextureMultisampleMultiviewOVR"));
    }
    // Looked up without an extension check, so a filled slot alone does not show that the driver
    // supports the call.
    FillIfNull(gl.glTexImage2DMultisample, resolver("glTexImage2DMultisample"));
    FillIfNull(gl.glTexStorage2DMultisample, resolver("glTexStorage2DMultisample"));
    if (QueryExtension("GL_ARB_direct_state_access"))
        FillIfNull(gl.glGetTextureParameteriv, resolver("glGetTextureParameteriv"));
}

bool GLESApiLayer::QueryExtension(const char* name) const
{
    // With the no-extensions option, every query answers false, as if the driver reported none.
    if (HasCommandLineOption("no-extensions"))
        return false;
    return DriverReportsExtension(name);
}

bool GLESApiLayer::DriverReportsExtension(const char* name) const
{
    if (name == nullptr)
        return false;
    // An ES 2.0 context has only the single blank-separated string. Later levels are read entry by
    // entry, since core desktop profiles no longer accept GL_EXTENSIONS in glGetString.
    if (m_Level == kGLESDeviceLevelES20)
    {
        const char* list = GetDriverString(3);
        // Every occurrence counts, as a whole word: a name that another name begins or ends with
        // is only reported when it stands alone.
        return list != nullptr && ListContainsWord(list, name);
    }
    if (gl.glGetStringi == nullptr)
        return false;
    // The count is 0 when it cannot be read, and the extension then counts as not reported. Each
    // query walks the list anew, which suits loading but not per-frame code.
    const int count = GetInteger(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i)
    {
        const GLubyte* extension = gl.glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (extension != nullptr && strcmp(reinterpret_cast<const char*>(extension), name) == 0)
            return true;
    }
    return false;
}

// Returns what the driver reports, regardless of the no-extensions option. Above ES 2.0 each entry
// is preceded by a blank, so two entries A and B give " A B" with a leading blank; a null entry
// adds just its blank.
core::string GLESApiLayer::GetExtensionString() const
{
    core::string result(kMemGfxDevice);
    if (m_Level == kGLESDeviceLevelES20)
    {
        if (const char* list = GetDriverString(3))
            result = list;
        return result;
    }
    if (gl.glGetStringi == nullptr)
        return result;
    const int count = GetInteger(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i)
    {
        const GLubyte* extension = gl.glGetStringi(GL_EXTENSIONS, GLuint(i));
        result += " ";
        if (extension != nullptr)
            result += reinterpret_cast<const char*>(extension);
    }
    return result;
}

const char* GLESApiLayer::GetDriverString(int n) const
{
    if (gl.glGetString == nullptr || n < 0 || n > 3)
        return nullptr;
    // The four string names are consecutive GL constants: 0 is the vendor, 1 the renderer, 2 the
    // version and 3 the extension list.
    return reinterpret_cast<const char*>(gl.glGetString(GLenum(GL_VENDOR + n)));
}

// Has room for one value, so it must not be used for parameters that return several, such as a
// viewport. The result is 0 when the entry point is missing or GL rejects the parameter.
int GLESApiLayer::GetInteger(GLenum parameter) const
{
    GLint value = 0;
    if (gl.glGetIntegerv != nullptr)
        gl.glGetIntegerv(parameter, &value);
    return value;
}

// Kind 0 only pushes the queued commands to the driver, while kind 1 blocks until the GPU has
// finished them. Any other kind does nothing.
void GLESApiLayer::Submit(int kind)
{
    if (kind == 0)
        gl.glFlush();
    else if (kind == 1)
        gl.glFinish();
}

// Reads errors until GL reports none, since several can be pending at once. Returns true only if
// the first read was clean or glGetError is not loaded.
bool GLESApiLayer::CheckErrors(const char* context, const char* file, int line)
{
    if (gl.glGetError == nullptr)
        return true;
    const int kMaxReported = 11;
    const GLenum first = gl.glGetError();
    int reported = 0;
    for (GLenum error = first; error != GL_NO_ERROR; error = gl.glGetError())
    {
        core::string message(kMemTempAlloc);
        if (context != nullptr)
        {
            message = context;
            message += ": ";
        }
        message += GLErrorText(error);
        DebugStringToFile(message.c_str(), file, line, kAssert);
        // The cap ends a loop that might not end by itself, as glGetError can keep failing without
        // a usable context. The eleventh error is still logged, then the notice says the count
        // exceeds 10, and whatever is left stays pending in GL.
        if (++reported == kMaxReported)
        {
            PrintfConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReported - 1);
            return false;
        }
    }
    return first == GL_NO_ERROR;
}

void GLESApiLayer::InsertDebugMarker(const char* text)
{
    if (!GraphicsCaps::Instance().gles.hasKHRDebug || gl.glDebugMessageInsert == nullptr)
        return;
    // A length of -1 tells GL that the text ends in a zero.
    gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, text);
}

// Does nothing without label support or for a kind outside the table, so callers need no check of
// their own. KHR_debug is preferred over the EXT label function.
void GLESApiLayer::SetObjectLabel(int kind, GLuint name, const char* text)
{
    const GraphicsCapsGLES& caps = GraphicsCaps::Instance().gles;
    if (!caps.hasDebugLabel || kind < 0 || kind >= kGLESObjectLabelKindCount)
        return;
    const GLenum type = m_Translation->GetObjectLabelType(kind);
    if (caps.hasKHRDebug)
    {
        if (gl.glObjectLabel != nullptr)
            gl.glObjectLabel(type, name, -1, text);
    }
    else if (gl.glLabelObjectEXT != nullptr)
        gl.glLabelObjectEXT(type, name, 0, text);
}

// When labels are unsupported or the kind is out of range, length and buffer are left untouched,
// so the caller should initialise both before the call.
void GLESApiLayer::GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer)
{
    const GraphicsCapsGLES& caps = GraphicsCaps::Instance().gles;
    if (!caps.hasDebugLabel || kind < 0 || kind >= kGLESObjectLabelKindCount)
        return;
    const GLenum type = m_Translation->GetObjectLabelType(kind);
    if (caps.hasKHRDebug)
    {
        if (gl.glGetObjectLabel != nullptr)
            gl.glGetObjectLabel(type, name, bufferSize, length, buffer);
    }
    else if (gl.glGetObjectLabelEXT != nullptr)
        gl.glGetObjectLabelEXT(type, name, bufferSize, length, buffer);
}

bool GLESApiLayer::SetContextHandle(uint64_t handle)
{
    // An invalid handle is refused and the previous one kept; the return value tells the caller
    // which happened.
    if (handle == kGLESInvalidContextHandle)
        return false;
    m_ContextHandle = handle;
    return true;
}

// An out-of-range unit asserts and then returns 0, which is also what a valid unit holds before
// Init.
GLenum GLESApiLayer::GetTextureUnitTarget(int unit) const
{
    Assert(unit >= 0 && unit < kGLESMaxTextureUnits);
    if (unit < 0 || unit >= kGLESMaxTextureUnits)
        return 0;
    return m_TextureUnitTargets[unit];
}
