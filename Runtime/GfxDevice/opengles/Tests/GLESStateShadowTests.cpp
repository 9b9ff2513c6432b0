/*
 * Drives the GL state layer over a scripted driver and compares the recorded GL calls with the
 * calls the state shadow should let through. A GLESScriptedLayer starts with a valid shadow and an
 * empty log, because its constructor has already switched to kContext and cleared what that switch
 * recorded. A test then calls setters, invalidates or resets the cache, switches contexts or
 * deletes objects, and reads the log for calls made and calls skipped. Expected results therefore
 * depend on the state the reset leaves behind, not only on the calls in the test. The last test
 * needs no layer and checks the translated stencil and blend records directly.
 */
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include "Runtime/GfxDevice/opengles/GLESRenderStateRecords.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESScriptedLayer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
using Names = std::vector<std::string>;

// The two groups of four codes, 3 2 1 0 and 8 0 0 0, come out as the eight GL values checked in
// the translation test at the end. In the first place of a group, 3 becomes GL_EQUAL and 8 becomes
// GL_ALWAYS; in the other places 2 is GL_REPLACE, 1 is GL_ZERO and 0 is GL_KEEP.
GLESStencilRecord EnabledStencil()
{
    GLESStencilDescription description = {1, 0xF0, 0x0F, 0, 3, 2, 1, 0, 8, 0, 0, 0};
    return TranslateStencilDescription(description);
}

// Returned as a non-const map so callers can use operator[]: a command that was never issued then
// reads as 0 and the comparison fails with a number.
std::map<std::string, int> CountByName(const GLCallLog& log)
{
    std::map<std::string, int> counts;
    for (const std::string& name : log.CommandNames())
        ++counts[name];
    return counts;
}
}

TEST(GLESStateShadow, SettersSkipWhatTheShadowHoldsAsThePartsRulesSay)
{
    struct Case
    {
        const char* what;
        std::function<void(GLESScriptedLayer&)> act;
        Names expected;
    };
    // Static, so the lambdas can name it without a capture and both SetStencilState calls of a
    // case pass the same address.
    static GLESStencilRecord stencil = EnabledStencil();
    const GLESContextBoundName otherZero = {0, GLESScriptedLayer::kOtherContext};
    const Case cases[] = {
        {"blend enabled twice, cache valid", [](GLESScriptedLayer& s) { s.layer.Enable(kGLESCapBlend); s.layer.Enable(kGLESCapBlend); },
         {"glEnable"}},
        {"blend enabled twice, cache invalid",
         [](GLESScriptedLayer& s) {
             // An Enable does not make the cache valid again. While it is invalid each Enable goes
             // to GL, so two calls are expected where the case above expects one.
             s.layer.InvalidateStateCache();
             s.layer.Enable(kGLESCapBlend);
             s.layer.Enable(kGLESCapBlend);
         },
         {"glEnable", "glEnable"}},
        {"framebuffer 0 over framebuffer 0 of another context, cache invalid",
         [&](GLESScriptedLayer& s) {
             // Name 0 counts as the same framebuffer whatever context it is tagged with, and this
             // comparison holds even while the cache is invalid. Without it, the foreign context
             // tag would turn these binds into calls.
             s.layer.InvalidateStateCache();
             s.layer.BindFramebuffer(0, otherZero);
             s.layer.BindFramebuffer(1, otherZero);
         },
         {}},
        {"the same stencil record and reference, again right after invalidation",
         [](GLESScriptedLayer& s) {
             // All six calls come from the first SetStencilState, with one func and op pair for
             // each face. The second call adds nothing despite the invalidation, because the same
             // record with the same reference is skipped before the validity of the cache matters.
             s.layer.SetStencilState(&stencil, 3);
             s.layer.InvalidateStateCache();
             s.layer.SetStencilState(&stencil, 3);
         },
         {"glEnable", "glStencilFuncSeparate", "glStencilOpSeparate", "glStencilFuncSeparate", "glStencilOpSeparate", "glStencilMask"}},
        {"cull mode off, 1, then 2: GL_CULL_FACE enabled once",
         [](GLESScriptedLayer& s) {
             // The reset leaves mode 2 with culling on, so mode 0 has something to disable. Mode 1
             // sets the face and enables culling, mode 2 then changes only the face, and the
             // repeated 2 is skipped.
             s.layer.SetCullMode(0);
             s.layer.SetCullMode(1);
             s.layer.SetCullMode(2);
             s.layer.SetCullMode(2);
         },
         {"glDisable", "glCullFace", "glEnable", "glCullFace"}},
        {"after the reset the first bind of each target reaches GL",
         [](GLESScriptedLayer& s) {
             // Each target has its own shadow, so buffer 7 is sent again for the copy-write
             // target. The element array bind of 0 is sent too: the reset does not leave 0
             // recorded as already bound.
             s.layer.BindBuffer(7, kGLESBufferArray);
             s.layer.BindBuffer(7, kGLESBufferArray);
             s.layer.BindBuffer(7, kGLESBufferCopyWrite);
             s.layer.BindElementArrayBuffer(0);
         },
         {"glBindBuffer", "glBindBuffer", "glBindBuffer"}},
        {"a program once, tessellation flag alone changes nothing",
         [](GLESScriptedLayer& s) {
             // Only the program name decides whether glUseProgram is issued.
             s.layer.UseProgram(5, false);
             s.layer.UseProgram(5, true);
         },
         {"glUseProgram"}},
        {"a texture on an active unit, then again on it",
         [](GLESScriptedLayer& s) {
             // The first call selects unit 3 and binds texture 9. The last call passes a different
             // target yet is skipped, so the comparison on a unit goes by texture name and not by
             // target.
             s.layer.BindTexture(3, 9, GL_TEXTURE_2D);
             s.layer.BindTexture(3, 9, GL_TEXTURE_2D);
             s.layer.BindTextureOnActiveUnit(9, GL_TEXTURE_3D);
         },
         {"glActiveTexture", "glBindTexture"}},
        {"a vertex array of 0 over 0, and the same one twice",
         [](GLESScriptedLayer& s) {
             // The reset leaves the context's default vertex array bound, so the first 0 has to be
             // sent. After that 0 matches 0, although the context tag changes from 77 to 78.
             s.layer.BindVertexArray({0, 77});
             s.layer.BindVertexArray({0, 78});
             s.layer.BindVertexArray({0, 78});
         },
         {"glBindVertexArray"}},
        {"an attribute array set twice, then made constant",
         [](GLESScriptedLayer& s) {
             // With a buffer name the arguments describe an array; with buffer 0 the third is read
             // as a sign flag and the last as a channel code. The switch to a constant therefore
             // disables the array and sends a value through glVertexAttrib4fv.
             s.layer.SetVertexAttribute(2, 40, 0, 3, 12, 0);
             s.layer.SetVertexAttribute(2, 40, 0, 3, 12, 0);
             s.layer.SetVertexAttribute(2, 0, 1, 4, 0, 8);
         },
         {"glEnableVertexAttribArray", "glBindBuffer", "glVertexAttribPointer", "glDisableVertexAttribArray", "glBindBuffer",
          "glVertexAttrib4fv"}},
        {"an attribute array set again under the name of its deleted buffer, which GL dropped from it",
         [](GLESScriptedLayer& s) {
             // Deleting a buffer detaches it from the bound vertex array in GL, so the attribute's
             // shadow has to forget it as well. Otherwise the second call, with identical
             // arguments, would be skipped and the attribute would be left without its buffer. The
             // array itself stays enabled, so glEnableVertexAttribArray is not repeated.
             s.layer.SetVertexAttribute(2, 40, 0, 3, 12, 0);
             GLuint name = 40;
             s.layer.DeleteBuffer(name);
             s.layer.SetVertexAttribute(2, 40, 0, 3, 12, 0);
         },
         {"glEnableVertexAttribArray", "glBindBuffer", "glVertexAttribPointer", "glBindBuffer", "glDeleteBuffers", "glBindBuffer",
          "glVertexAttribPointer"}},
        {"patch vertices and samplers once each",
         [](GLESScriptedLayer& s) {
             s.layer.SetPatchVertices(3);
             s.layer.SetPatchVertices(3);
             s.layer.BindSampler(2, 11);
             s.layer.BindSampler(2, 11);
         },
         {"glPatchParameteri", "glBindSampler"}},
    };
    for (const Case& c : cases)
    {
        // A fresh layer for each case keeps bindings, cache validity and log entries of one case
        // out of the next.
        GLESScriptedLayer scripted;
        c.act(scripted);
        EXPECT_EQ(scripted.log.CommandNames(), c.expected) << c.what;
    }
}

// Framebuffers and vertex arrays are not shared between GL contexts, so the same number in the
// current context could be an unrelated object. A foreign name is sent as 0xFFFFFFFF, while a name
// of the current context, such as 7 here, goes through unchanged.
TEST(GLESStateShadow, ContextBoundNamesOfAnotherContextReachGLAsAnInvalidName)
{
    GLESScriptedLayer scripted;
    GLESApiLayer& layer = scripted.layer;
    layer.BindFramebuffer(0, {5, GLESScriptedLayer::kOtherContext});
    layer.BindVertexArray({6, GLESScriptedLayer::kOtherContext});
    layer.BindFramebuffer(1, {7, GLESScriptedLayer::kContext});
    const std::vector<GLCallLog::Call> framebuffers = scripted.log.CallsOf("glBindFramebuffer");
    ASSERT_EQ(framebuffers.size(), 2u);
    EXPECT_EQ(framebuffers[0].arguments, (std::vector<int64_t>{GL_DRAW_FRAMEBUFFER, 0xFFFFFFFF}));
    EXPECT_EQ(framebuffers[1].arguments, (std::vector<int64_t>{GL_READ_FRAMEBUFFER, 7}));
    EXPECT_EQ(scripted.log.CallsOf("glBindVertexArray").at(0).arguments, (std::vector<int64_t>{0xFFFFFFFF}));
    // The shadow keeps the name that was asked for, 5, and not the 0xFFFFFFFF that was sent.
    EXPECT_EQ(layer.GetBoundFramebuffer(0).name, 5u);
}

// GL_FRAMEBUFFER sets the draw and the read binding together, so a draw bind must update both
// shadows. The later read bind of 5 then finds it already there and the count stays at 1.
TEST(GLESStateShadow, WithoutSeparateReadAndDrawTargetsTheDrawBindingMovesTheReadShadow)
{
    GLESScriptedLayer scripted(kGLESDeviceLevelES20, 2, 0);
    // The rest of the test has meaning only if the 2.0 context really lacks the separate targets.
    ASSERT_FALSE(scripted.Caps().gles.hasReadDrawFramebuffers);
    scripted.layer.BindFramebuffer(0, {5, GLESScriptedLayer::kContext});
    EXPECT_EQ(scripted.layer.GetBoundFramebuffer(1).name, 5u);
    EXPECT_EQ(scripted.log.CallsOf("glBindFramebuffer").at(0).arguments, (std::vector<int64_t>{GL_FRAMEBUFFER, 5}));
    scripted.layer.BindFramebuffer(1, {5, GLESScriptedLayer::kContext});
    EXPECT_EQ(scripted.log.Count("glBindFramebuffer"), 1);
}

TEST(GLESStateShadow, ConstantAttributesTakeTheirValueFromTheSignFlagAndChannelCode)
{
    struct Case
    {
        int signFlag;
        uint64_t channel;
        std::vector<double> value;
    };
    // The flag does more than flip a sign. Code 8 gives (1, 1, 1, 1) with flag 1 but (1, 0, 0, -1)
    // with flag 0, which is the same value as code 4 with flag 0.
    const Case cases[] = {
        {1, 0, {0, 0, 1, 0}}, {1, 4, {1, 0, 0, 1}}, {1, 8, {1, 1, 1, 1}}, {1, 12, {0, 0, 0, 0}},
        {0, 0, {0, 0, -1, 0}}, {0, 8, {1, 0, 0, -1}}, {0, 4, {1, 0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer scripted;
        scripted.layer.SetVertexAttribute(4, 0, c.signFlag, 4, 0, c.channel);
        const std::vector<GLCallLog::Call> calls = scripted.log.CallsOf("glVertexAttrib4fv");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].arguments[0], 4);
        EXPECT_EQ(calls[0].reals, c.value) << "sign " << c.signFlag << " channel " << c.channel;
    }
}

// Each kind of indexed buffer has a fixed number of shadow slots, and the valid range is 0 to
// count - 1. For uniform buffers 63 is accepted, while 64 and -1 return false, log a message and
// leave GL untouched.
TEST(GLESStateShadow, IndexedBindingsOutsideTheShadowAreRefusedWithoutAGLCall)
{
    struct Case
    {
        const char* what;
        bool (GLESApiLayer::*bind)(int, GLuint);
        int count;
        GLenum target;
    };
    const Case cases[] = {
        {"uniform", &GLESApiLayer::BindUniformBuffer, 64, GL_UNIFORM_BUFFER},
        {"transform-feedback", &GLESApiLayer::BindTransformFeedbackBuffer, 4, GL_TRANSFORM_FEEDBACK_BUFFER},
        {"shader-storage", &GLESApiLayer::BindShaderStorageBuffer, 24, GL_SHADER_STORAGE_BUFFER},
        {"atomic-counter", &GLESApiLayer::BindAtomicCounterBuffer, 8, GL_ATOMIC_COUNTER_BUFFER},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer scripted;
        // Opened after the layer is built, so messages from the setup cannot disturb the count of
        // two below.
        LogCapture console;
        // The last binding the shadow holds is bound, once.
        EXPECT_TRUE((scripted.layer.*c.bind)(c.count - 1, 9)) << c.what;
        // A skipped bind still returns true: the result says whether the binding is in range, not
        // whether a GL call was made.
        EXPECT_TRUE((scripted.layer.*c.bind)(c.count - 1, 9)) << c.what;
        EXPECT_EQ(scripted.log.CallsOf("glBindBufferBase").size(), 1u) << c.what;
        EXPECT_EQ(scripted.log.CallsOf("glBindBufferBase").at(0).arguments, (std::vector<int64_t>{c.target, c.count - 1, 9}));
        scripted.log.Clear();
        // One past it, as a driver with more bindings lets a program ask, and a negative one.
        EXPECT_FALSE((scripted.layer.*c.bind)(c.count, 9)) << c.what;
        EXPECT_FALSE((scripted.layer.*c.bind)(-1, 9)) << c.what;
        EXPECT_TRUE(scripted.log.Calls().empty()) << c.what;
        ASSERT_EQ(console.Entries().size(), 2u) << c.what;
        EXPECT_NE(console.Entries()[0].message.find(std::string(c.what) + " buffer binding " + std::to_string(c.count)),
                  std::string::npos)
            << console.Entries()[0].message;
        EXPECT_EQ(console.Entries()[0].mode & 1, 1);
    }
}

// The cache is invalidated first, so the validity seen afterwards must come from ResetState
// itself.
TEST(GLESStateShadow, TheFullResetIssuesItsSequenceAndValidatesTheCache)
{
    GLESScriptedLayer scripted;
    const GraphicsCaps& caps = scripted.Caps();
    scripted.layer.InvalidateStateCache();
    scripted.layer.ResetState(scripted.contexts);
    EXPECT_TRUE(scripted.layer.IsStateCacheValid());

    const std::vector<GLCallLog::Call>& calls = scripted.log.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "glDisable");
    EXPECT_EQ(calls[0].arguments, (std::vector<int64_t>{GL_DEPTH_TEST}));
    std::map<std::string, int> counts = CountByName(scripted.log);
    const int units = std::min(caps.maxTextureUnits, 32);
    const int transformFeedback = std::min(caps.gles.maxTransformFeedbackBuffers, 4);
    EXPECT_EQ(units, 32);
    EXPECT_EQ(counts["glBindSampler"], units);
    EXPECT_EQ(counts["glBindTexture"], units);
    EXPECT_EQ(counts["glActiveTexture"], units);
    // The uniform part is the full 64 slots of the shadow and transform feedback is capped at 4,
    // while the other two kinds follow the limits in the capabilities.
    EXPECT_EQ(counts["glBindBufferBase"], 64 + transformFeedback + caps.gles.maxShaderStorageBufferBindings +
                                               caps.gles.maxAtomicCounterBufferBindings);
    EXPECT_EQ(counts["glBindBuffer"], 6) << "array, element array, draw-indirect, two copy targets, dispatch-indirect";
    EXPECT_EQ(counts["glDisableVertexAttribArray"], caps.gles.maxVertexAttribs);
    EXPECT_EQ(counts["glPixelStorei"], 3);
    EXPECT_EQ(counts["glUseProgram"], 1);
    EXPECT_EQ(counts["glBindFramebuffer"], 2);
    EXPECT_EQ(counts["glBindVertexArray"], 1);
    EXPECT_EQ(counts["glStencilFuncSeparate"], 2);
    // Units go from the highest down, so unit 0 is active at the end.
    const std::vector<GLCallLog::Call> active = scripted.log.CallsOf("glActiveTexture");
    // With 32 units the first unit selected is GL_TEXTURE0 + 31.
    EXPECT_EQ(active.front().arguments[0], GL_TEXTURE0 + units - 1);
    EXPECT_EQ(active.back().arguments[0], GL_TEXTURE0);
    EXPECT_EQ(scripted.log.Calls().back().name, "glDisableVertexAttribArray");

    // Every shadow now holds what GL has: the same state again costs nothing.
    scripted.log.Clear();
    // Each setter repeats the state the reset should have left, so one wrong shadow shows up as an
    // extra command. Depth testing is disabled by the first call of the reset, yet Enable costs
    // nothing here, so the shadow ends with it enabled.
    scripted.layer.UseProgram(0, false);
    scripted.layer.SetCullMode(2);
    scripted.layer.Disable(kGLESCapBlend);
    scripted.layer.Enable(kGLESCapDepthTest);
    scripted.layer.BindTexture(0, 0, GL_TEXTURE_2D);
    scripted.layer.BindVertexArray(scripted.layer.GetDefaultVertexArray());
    EXPECT_TRUE(scripted.log.CommandNames().empty());
}

TEST(GLESContextTable, SwitchingToAnUnknownContextCreatesItsRecordAndDefaultVertexArray)
{
    GLESScriptedLayer scripted;
    GLESContextTable& contexts = scripted.contexts;
    // The first context switched to, here by the fixture, is the master. This pointer is used
    // again after a second record is added, so records must keep their address when the table
    // grows.
    GLESContextState* master = contexts.GetMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->contextHandle, GLESScriptedLayer::kContext);
    EXPECT_EQ(master->defaultVertexArray.context, GLESScriptedLayer::kContext);

    GLESContextState& other = contexts.SwitchToContext(scripted.layer, GLESScriptedLayer::kOtherContext);
    EXPECT_EQ(contexts.GetContextCount(), 2u);
    EXPECT_EQ(&other, contexts.GetCurrent());
    EXPECT_EQ(other.contextHandle, GLESScriptedLayer::kOtherContext);
    EXPECT_EQ(scripted.layer.GetContextHandle(), GLESScriptedLayer::kOtherContext);
    EXPECT_NE(other.defaultVertexArray.name, master->defaultVertexArray.name);
    EXPECT_EQ(other.defaultVertexArray.context, GLESScriptedLayer::kOtherContext);
    // The record's vertex array is made first, then the reset binds it.
    const Names names = scripted.log.CommandNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "glGenVertexArrays");
    EXPECT_EQ(names[1], "glDisable");
    // The context's own generated vertex array is bound, which is why it has to exist before the
    // reset runs.
    EXPECT_EQ(scripted.log.CallsOf("glBindVertexArray").at(0).arguments[0], int64_t(other.defaultVertexArray.name));
    EXPECT_TRUE(scripted.layer.IsStateCacheValid());

    // Back to a known context: no new record, another reset; "current" means the master.
    scripted.log.Clear();
    contexts.SwitchToContext(scripted.layer, GLESScriptedLayer::kContext);
    EXPECT_EQ(scripted.log.Count("glGenVertexArrays"), 0);
    EXPECT_GT(scripted.log.Count("glDisable"), 0);
    // Moving to the other context first makes the next check meaningful: kCurrentContext must lead
    // back to the master, not to the context that was current just before.
    contexts.SwitchToContext(scripted.layer, GLESScriptedLayer::kOtherContext);
    EXPECT_EQ(&contexts.SwitchToContext(scripted.layer, GLESContextTable::kCurrentContext), master);
    EXPECT_EQ(contexts.GetContextCount(), 2u);
}

// Texture 21 sits on units 0 and 5 under different targets while unit 2 is active. The delete
// visits unit 0, then unit 5, binds 0 to the target recorded for each, returns to unit 2 and only
// then deletes the name.
TEST(GLESStateShadow, ForgettingATextureBindsZeroOnEveryUnitThatHoldsItAndKeepsTheActiveUnit)
{
    GLESScriptedLayer scripted;
    GLESApiLayer& layer = scripted.layer;
    layer.BindTexture(0, 21, GL_TEXTURE_2D);
    layer.BindTexture(5, 21, GL_TEXTURE_CUBE_MAP);
    layer.ActiveTexture(2);
    scripted.log.Clear();
    // DeleteTexture overwrites the caller's variable with 0xFFFFFFFF. Deleting that value or 0
    // makes no GL call, so a second delete through the same variable does nothing.
    GLuint name = 21;
    layer.DeleteTexture(name);
    EXPECT_EQ(name, 0xFFFFFFFFu);
    const Names expected = {"glActiveTexture", "glBindTexture", "glActiveTexture", "glBindTexture", "glActiveTexture", "glDeleteTextures"};
    EXPECT_EQ(scripted.log.CommandNames(), expected);
    const std::vector<GLCallLog::Call> binds = scripted.log.CallsOf("glBindTexture");
    EXPECT_EQ(binds[0].arguments, (std::vector<int64_t>{GL_TEXTURE_2D, 0}));
    EXPECT_EQ(binds[1].arguments, (std::vector<int64_t>{GL_TEXTURE_CUBE_MAP, 0}));
    EXPECT_EQ(scripted.log.CallsOf("glActiveTexture").back().arguments[0], GL_TEXTURE0 + 2);
    EXPECT_EQ(layer.GetActiveTextureUnit(), 2);
    GLuint none = 0xFFFFFFFFu;
    scripted.log.Clear();
    layer.DeleteTexture(none);
    GLuint zero = 0;
    layer.DeleteTexture(zero);
    EXPECT_TRUE(scripted.log.Calls().empty());
}

TEST(GLESRenderStateRecords, TranslationKeepsTheDescriptionAndFlagsBlending)
{
    const GLESStencilRecord stencil = EnabledStencil();
    EXPECT_EQ(stencil.description.readMask, 0xF0);
    const uint16_t expected[8] = {GL_EQUAL, GL_REPLACE, GL_ZERO, GL_KEEP, GL_ALWAYS, GL_KEEP, GL_KEEP, GL_KEEP};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stencil.gl[i], expected[i]) << i;

    GLESBlendDescription opaque = {};
    for (GLESBlendTargetDescription& target : opaque.targets)
        target = {0xF, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(TranslateBlendDescription(opaque).blendingEnabled, 0);
    GLESBlendDescription alpha = opaque;
    // One blending target is enough to set blendingEnabled for the whole record. The flags in the
    // last slot stay per target: operations 4 and 21 mark target 3, while target 0 keeps 0.
    alpha.targets[3] = {0xF, 5, 10, 1, 0, 4, 21, 0};
    const GLESBlendRecord record = TranslateBlendDescription(alpha);
    EXPECT_EQ(record.blendingEnabled, 1);
    EXPECT_EQ(record.gl[3][0], GL_SRC_ALPHA);
    EXPECT_EQ(record.gl[3][1], GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(record.gl[3][4], GL_MAX);
    EXPECT_EQ(record.gl[3][6], GLESBlendRecord::kFlagMinMax | GLESBlendRecord::kFlagAdvanced);
    EXPECT_EQ(record.gl[0][6], 0);
    // The per-target switch alone sets blendingEnabled, even though every target here is still
    // opaque.
    GLESBlendDescription perTarget = opaque;
    perTarget.perTargetBlending = 1;
    EXPECT_EQ(TranslateBlendDescription(perTarget).blendingEnabled, 1);
}
