/*
 * Checks which function each slot of a GLESApiLayer holds after LoadEntryPoints, comparing
 * addresses without calling through them. A test describes a driver on a GLCallLog by its reported
 * extensions and refused names, loads with GLCallLog::Resolve as the resolver, then reads the
 * slots. That order matters, because the level, the extensions and the refusals together decide
 * which name fills a slot. The table test loads a new layer for each row, while the other two load
 * once and look at several slots.
 */
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestScopes.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"

namespace
{
// Slots have different function pointer types, so each reader hides its slot's type behind one
// signature and one table can hold them all.
typedef std::function<void*(const GLESEntryPoints&)> SlotReader;
// The name is pasted in as a member of GLESEntryPoints, so a misspelt slot does not compile. The
// cast drops the slot's signature, which leaves a plain address to compare.
#define SLOT(name) [](const GLESEntryPoints& gl) { return reinterpret_cast<void*>(gl.name); }

// One scripted driver and the slot to look at after loading from it.
struct AliasCase
{
    const char* what;
    GLESDeviceLevel level;
    std::vector<std::string> extensions;
    // Names the resolver is told not to find, as on a driver without them. Refusing glGenQueries,
    // for example, is what lets a row show glGenQueriesEXT taking over its slot.
    std::vector<const char*> refused;
    SlotReader slot;
    const char* expected;  // the name whose address the slot holds; null for an empty slot
};

// Loads a new layer as the case describes and returns the address in its slot. The result is a
// plain pointer value, so it stays usable after the layer and the log are destroyed here.
void* LoadAndRead(const AliasCase& c)
{
    // Declared first and so destroyed last, after the log and the layer.
    GraphicsCapsScope caps;
    GLESApiLayer layer;
    GLCallLog log(layer);
    log.SetExtensions(c.extensions);
    for (const char* name : c.refused)
        log.Refuse(name);
    // Extensions and refusals must be in place by now. The resolver is passed as a bare function
    // with no object, so nothing in this call carries them.
    layer.LoadEntryPoints(c.level, &GLCallLog::Resolve);
    return c.slot(layer.gl);
}
}

// Many rows come in pairs that differ in one input, which shows what the slot depends on.
// GL_EXT_texture_buffer gives glTexBufferEXT on ES 3.1 but an empty slot on ES 3.0, so the level
// counts as well as the extension.
TEST(GLESEntryPoints, TheAliasTableFollowsLevelsAndReportedExtensions)
{
    const GLESDeviceLevel es3 = kGLESDeviceLevelES30;
    // Precedence is pinned too. The OES texture view row reports the EXT extension first and still
    // expects the OES name, so the order of the driver's list does not decide.
    const AliasCase cases[] = {
        {"EXT multisample storage preferred", es3, {"GL_EXT_multisampled_render_to_texture"}, {},
         SLOT(glRenderbufferStorageMultisample), "glRenderbufferStorageMultisampleEXT"},
        {"EXT multisample storage refused without its extension", es3, {}, {}, SLOT(glRenderbufferStorageMultisample),
         "glRenderbufferStorageMultisample"},
        {"IMG multisample storage in place of a missing core entry", es3, {"GL_IMG_multisampled_render_to_texture"},
         {"glRenderbufferStorageMultisample"}, SLOT(glRenderbufferStorageMultisample), "glRenderbufferStorageMultisampleIMG"},
        {"no multisample texture attachment without an extension", es3, {}, {}, SLOT(glFramebufferTexture2DMultisample), nullptr},
        {"EXT multisample texture attachment", es3, {"GL_EXT_multisampled_render_to_texture"}, {},
         SLOT(glFramebufferTexture2DMultisample), "glFramebufferTexture2DMultisampleEXT"},
        {"APPLE resolve with its extension", kGLESDeviceLevelES20, {"GL_APPLE_framebuffer_multisample"}, {},
         SLOT(glResolveMultisampleFramebufferAPPLE), "glResolveMultisampleFramebufferAPPLE"},
        {"KHR debug labels on ES", es3, {"GL_KHR_debug"}, {}, SLOT(glObjectLabel), "glObjectLabelKHR"},
        {"no KHR debug labels without the extension", es3, {}, {}, SLOT(glObjectLabel), nullptr},
        {"core debug labels on desktop levels", kGLESDeviceLevelGL33, {}, {}, SLOT(glObjectLabel), "glObjectLabel"},
        {"EXT labels with the debug-label extension", es3, {"GL_EXT_debug_label"}, {}, SLOT(glLabelObjectEXT), "glLabelObjectEXT"},
        {"no EXT labels without it", es3, {}, {}, SLOT(glLabelObjectEXT), nullptr},
        {"EXT markers with the debug-marker extension", es3, {"GL_EXT_debug_marker"}, {}, SLOT(glPushGroupMarkerEXT),
         "glPushGroupMarkerEXT"},
        {"EXT queries in place of missing core queries", kGLESDeviceLevelES20, {"GL_EXT_disjoint_timer_query"},
         {"glGenQueries"}, SLOT(glGenQueries), "glGenQueriesEXT"},
        {"NV 64-bit query result on the second try", es3, {"GL_NV_timer_query"}, {"glGetQueryObjectui64v"},
         SLOT(glGetQueryObjectui64v), "glGetQueryObjectui64vNV"},
        {"texture buffers: EXT on ES 3.1", kGLESDeviceLevelES31, {"GL_EXT_texture_buffer"}, {}, SLOT(glTexBuffer), "glTexBufferEXT"},
        {"texture buffers: none on ES 3.0", es3, {"GL_EXT_texture_buffer"}, {}, SLOT(glTexBuffer), nullptr},
        {"texture buffers: core on GL 4.3", kGLESDeviceLevelGL43, {}, {}, SLOT(glTexBuffer), "glTexBuffer"},
        {"texture views: OES before EXT", es3, {"GL_EXT_texture_view", "GL_OES_texture_view"}, {}, SLOT(glTextureView),
         "glTextureViewOES"},
        {"texture views: EXT", es3, {"GL_EXT_texture_view"}, {}, SLOT(glTextureView), "glTextureViewEXT"},
        {"texture views: core on GL 4.3", kGLESDeviceLevelGL43, {}, {}, SLOT(glTextureView), "glTextureView"},
        {"vertex arrays: the OES alias fills a missing core entry", kGLESDeviceLevelES20, {"GL_OES_vertex_array_object"},
         {"glBindVertexArray"}, SLOT(glBindVertexArray), "glBindVertexArrayOES"},
        {"vertex arrays: a core entry stays", es3, {"GL_OES_vertex_array_object"}, {}, SLOT(glBindVertexArray), "glBindVertexArray"},
        {"base vertex: EXT alias", es3, {"GL_EXT_draw_elements_base_vertex"}, {"glDrawElementsBaseVertex"},
         SLOT(glDrawElementsBaseVertex), "glDrawElementsBaseVertexEXT"},
        {"draw buffers: NV alias", kGLESDeviceLevelES20, {"GL_NV_draw_buffers"}, {"glDrawBuffers"}, SLOT(glDrawBuffers),
         "glDrawBuffersNV"},
        {"per-target blending: ARB alias", kGLESDeviceLevelGL33, {"GL_ARB_draw_buffers_blend"}, {"glBlendFuncSeparatei"},
         SLOT(glBlendFuncSeparatei), "glBlendFuncSeparateiARB"},
        {"multiview on ES 3", es3, {"GL_OVR_multiview"}, {}, SLOT(glFramebufferTextureMultiviewOVR),
         "glFramebufferTextureMultiviewOVR"},
        {"no multiview on desktop levels", kGLESDeviceLevelGL33, {"GL_OVR_multiview"}, {},
         SLOT(glFramebufferTextureMultiviewOVR), nullptr},
        {"map buffer only with its extension", es3, {}, {}, SLOT(glMapBufferOES), nullptr},
        {"DSA texture parameters through the extension when the core pass finds none", kGLESDeviceLevelGL45,
         {"GL_ARB_direct_state_access"}, {}, SLOT(glGetTextureParameteriv), "glGetTextureParameteriv"},
        {"core entries resolve by their own name", es3, {}, {}, SLOT(glDrawArrays), "glDrawArrays"},
    };
    // A failing row does not stop the loop, and its description in the message tells which one it
    // was.
    for (const AliasCase& c : cases)
    {
        // Read before LoadAndRead applies this row's refusals, and after the previous row's log is
        // gone.
        void* expected = c.expected != nullptr ? GLCallLog::Resolve(c.expected) : nullptr;
        EXPECT_EQ(LoadAndRead(c), expected) << c.what;
    }
}

// With the option on, reporting an extension no longer brings in the aliases that depend on it,
// while the unconditional ones still fill their slots.
TEST(GLESEntryPoints, NoExtensionsKeepsOnlyTheUnconditionalAliases)
{
    // Opened before the layer is built, so the option holds through construction and loading.
    CommandLineScope options({"-no-extensions"});
    GraphicsCapsScope caps;
    GLESApiLayer layer;
    GLCallLog log(layer);
    log.SetExtensions({"GL_EXT_debug_label", "GL_EXT_disjoint_timer_query", "GL_OES_vertex_array_object",
                       "GL_EXT_multisampled_render_to_texture", "GL_APPLE_framebuffer_multisample", "GL_EXT_texture_view"});
    // Refusing the two core names leaves their slots to the aliases: one alias is expected to be
    // dropped and the other to be kept.
    log.Refuse("glBindVertexArray");
    log.Refuse("glGenQueries");
    layer.LoadEntryPoints(kGLESDeviceLevelES30, &GLCallLog::Resolve);
    // The OES extension is reported and the core name is refused, yet the OES alias is not used,
    // so the slot stays empty.
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glBindVertexArray), nullptr);
    // The same level and extension give glTextureViewEXT in the table above; the option makes the
    // difference.
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glTextureView), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glGenQueries), GLCallLog::TagAddress("glGenQueriesEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glLabelObjectEXT), GLCallLog::Resolve("glLabelObjectEXT"));
    // The core name is not refused here, so the EXT alias takes the slot ahead of a core entry
    // that could be found.
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glRenderbufferStorageMultisample),
              GLCallLog::TagAddress("glRenderbufferStorageMultisampleEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glResolveMultisampleFramebufferAPPLE),
              GLCallLog::TagAddress("glResolveMultisampleFramebufferAPPLE"));
}

// Nothing is refused in this test, so an empty slot means its own name was not asked for, not that
// the lookup failed.
TEST(GLESEntryPoints, AliasOnlySlotsAreNotLookedUpByTheirOwnNames)
{
    GraphicsCapsScope caps;
    GLESApiLayer layer;
    GLCallLog log(layer);
    log.SetExtensions({});
    layer.LoadEntryPoints(kGLESDeviceLevelES30, &GLCallLog::Resolve);
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glBlendBarrier), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glDebugMessageInsert), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glTexPageCommitment), nullptr);
    // The unconditional own-name rows.
    EXPECT_EQ(reinterpret_cast<void*>(layer.gl.glTexStorage2DMultisample), GLCallLog::TagAddress("glTexStorage2DMultisample"));
    EXPECT_NE(reinterpret_cast<void*>(layer.gl.glCompressedTexImage3D), nullptr);
}
