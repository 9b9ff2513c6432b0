/*
 * Runs single operations of the GLES layer against a scripted driver and compares the recorded GL
 * calls, by name, order and arguments, with what is expected. The tests are mostly tables: a row
 * sets capabilities on a fresh GLESScriptedLayer, issues an operation through its layer, then
 * reads the result back from its log. Capabilities have to be set before the operation they steer,
 * and clearing the log marks where the calls of interest begin. LogCapture collects console
 * messages for the paths that refuse or fail. Besides the log, several tests check the layer's own
 * shadow of GL state, since that shadow decides which calls can be skipped.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESScriptedLayer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// The draw, texture, framebuffer and program operations over a scripted driver: which entry
// points they pick and with what. The same operations run on Mesa in GLESOperationsOnMesaTests.
namespace
{
using Arguments = std::vector<int64_t>;
// Topologies and formats are passed as the layer's own codes, not as GL enums. The draw cases
// below show 0 becoming GL_TRIANGLES, 1 GL_TRIANGLE_STRIP and 3 GL_LINES.
constexpr int kTriangles = 0;
constexpr int32_t kFormatRGBA8 = 8;
constexpr int32_t kFormatASTC4x4 = 130;
}

TEST(GLESDraws, EachDrawPicksTheEntryPointTheCapabilitiesAllow)
{
    // One row is one draw on its own scripted layer: adjust edits the capabilities first, then
    // draw issues the call, and entry with arguments is the GL call that must result.
    struct Case
    {
        const char* what;
        std::function<void(GLESScriptedLayer&)> adjust;
        std::function<void(GLESApiLayer&)> draw;
        const char* entry;
        Arguments arguments;
    };
    auto none = [](GLESScriptedLayer&) {};
    // DrawElements takes topology, byte offset, index count, base vertex, instance count and index
    // size in bytes. So (kTriangles, 64, 36, 0, 4, 2) must become 36 GL_UNSIGNED_SHORT indices at
    // offset 64 with 4 instances. The instance count reaches GL only through the instanced entry
    // points, and the base vertex of 10 only when hasDrawBaseVertex is set.
    const Case cases[] = {
        {"36 indices, one instance", none, [](GLESApiLayer& l) { l.DrawElements(kTriangles, 64, 36, 0, 1, 2); }, "glDrawElements",
         {GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, 64}},
        {"four instances", none, [](GLESApiLayer& l) { l.DrawElements(kTriangles, 64, 36, 0, 4, 2); }, "glDrawElementsInstanced",
         {GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, 64, 4}},
        {"four instances without instancing", [](GLESScriptedLayer& s) { s.Caps().hasInstancing = false; },
         [](GLESApiLayer& l) { l.DrawElements(kTriangles, 64, 36, 0, 4, 2); }, "glDrawElements", {GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, 64}},
        {"base vertex", [](GLESScriptedLayer& s) { s.Caps().gles.hasDrawBaseVertex = 1; },
         [](GLESApiLayer& l) { l.DrawElements(kTriangles, 0, 6, 10, 1, 4); }, "glDrawElementsBaseVertex",
         {GL_TRIANGLES, 6, GL_UNSIGNED_INT, 0, 10}},
        {"base vertex, instanced", [](GLESScriptedLayer& s) { s.Caps().gles.hasDrawBaseVertex = 1; },
         [](GLESApiLayer& l) { l.DrawElements(kTriangles, 0, 6, 10, 3, 2); }, "glDrawElementsInstancedBaseVertex",
         {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0, 3, 10}},
        {"base vertex unsupported: dropped", [](GLESScriptedLayer& s) { s.Caps().gles.hasDrawBaseVertex = 0; },
         [](GLESApiLayer& l) { l.DrawElements(kTriangles, 0, 6, 10, 1, 2); }, "glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0}},
        {"arrays", none, [](GLESApiLayer& l) { l.DrawArrays(3, 2, 8, 1); }, "glDrawArrays", {GL_LINES, 2, 8}},
        {"arrays, instanced", none, [](GLESApiLayer& l) { l.DrawArrays(1, 0, 4, 2); }, "glDrawArraysInstanced",
         {GL_TRIANGLE_STRIP, 0, 4, 2}},
        {"arrays with a tessellated program: patches", none,
         [](GLESApiLayer& l) {
             // The second argument marks the program as tessellated. It has to be current before
             // the draw, because the direct draw then replaces the requested triangles with
             // GL_PATCHES.
             l.UseProgram(3, true);
             l.DrawArrays(kTriangles, 0, 3, 1);
         },
         "glDrawArrays", {GL_PATCHES, 0, 3}},
        {"indirect arrays with a tessellated program: the topology's own", none,
         [](GLESApiLayer& l) {
             // Same program state as the case above, but the indirect path passes the topology
             // through unchanged. A change that shares the mode selection between both paths would
             // break this row.
             l.UseProgram(3, true);
             l.DrawArraysIndirect(kTriangles, 44, 16);
         },
         "glDrawArraysIndirect", {GL_TRIANGLES, 16}},
        {"indirect elements", none, [](GLESApiLayer& l) { l.DrawElementsIndirect(kTriangles, 44, 0, 4); }, "glDrawElementsIndirect",
         {GL_TRIANGLES, GL_UNSIGNED_INT, 0}},
        {"indirect dispatch", none, [](GLESApiLayer& l) { l.DispatchIndirect(45, 8); }, "glDispatchComputeIndirect", {8}},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer scripted;
        c.adjust(scripted);
        c.draw(scripted.layer);
        const std::vector<GLCallLog::Call> calls = scripted.log.CallsOf(c.entry);
        // An assertion that stops the test, because the next line indexes the first call.
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].arguments, c.arguments) << c.what;
        // Exactly one draw entry point was called.
        int draws = 0;
        // Matching the prefix at position 0 also counts draws made under a name other than the
        // expected one, so an operation that issued both a plain and an instanced draw would give
        // 2 here.
        for (const std::string& name : scripted.log.CommandNames())
            draws += name.rfind("glDraw", 0) == 0 || name.rfind("glDispatch", 0) == 0 ? 1 : 0;
        EXPECT_EQ(draws, 1) << c.what;
    }

    // The indirect buffers bind once through their shadows.
    GLESScriptedLayer scripted;
    // Both draws read their parameters from buffer 44. The first binds it; the second finds it in
    // the layer's shadow of the indirect binding, so one glBindBuffer serves two draws.
    scripted.layer.DrawArraysIndirect(kTriangles, 44, 0);
    scripted.layer.DrawElementsIndirect(kTriangles, 44, 0, 2);
    const std::vector<GLCallLog::Call> binds = scripted.log.CallsOf("glBindBuffer");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].arguments, (Arguments{GL_DRAW_INDIRECT_BUFFER, 44}));
}

TEST(GLESDraws, ThirtyTwoBitIndicesWithoutSupportSkipTheDrawWithAWarning)
{
    GLESScriptedLayer scripted;
    // An index size of 4 is what makes the draw below need this capability; the 2-byte draws in
    // the other tests do not.
    scripted.Caps().has32BitIndices = false;
    LogCapture console;
    scripted.layer.DrawElements(kTriangles, 0, 6, 0, 1, 4);
    // The draw is dropped before any command goes out, so no state change is left behind by a draw
    // that did not happen.
    EXPECT_TRUE(scripted.log.CommandNames().empty());
    ASSERT_EQ(console.Entries().size(), 1u);
    EXPECT_EQ(console.Entries()[0].message, "OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
    EXPECT_EQ(console.Entries()[0].mode, 0x200);
}

TEST(GLESDraws, ClearsSetOnlyWhatTheirBitsNameAndTheAlphaOnlyClearMasksColour)
{
    struct Case
    {
        GLbitfield bits;
        bool alphaOnly;
        // Chooses between glClearDepthf, which takes a float, and glClearDepth, which takes a
        // double.
        bool clearDepthf;
        std::vector<std::string> expected;
    };
    // The expected names are compared as a whole list, so order and absence both count. No bits
    // means no call at all, not a glClear of 0, and a depth-only clear must not touch the clear
    // colour or the stencil value.
    const Case cases[] = {
        {0, false, true, {}},
        {GL_COLOR_BUFFER_BIT, true, true, {"glColorMask", "glClearColor", "glClear", "glColorMask"}},
        {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, false, true,
         {"glClearColor", "glClearDepthf", "glClearStencil", "glClear"}},
        {GL_DEPTH_BUFFER_BIT, false, false, {"glClearDepth", "glClear"}},
    };
    const float color[4] = {0, 0, 0, 1};
    for (const Case& c : cases)
    {
        GLESScriptedLayer scripted;
        scripted.Caps().gles.hasClearDepthf = c.clearDepthf;
        scripted.layer.Clear(c.bits, color, c.alphaOnly, 3, 0.5f);
        EXPECT_EQ(scripted.log.CommandNames(), c.expected) << c.bits;
        // These indices follow the expected order of the alpha-only row: mask, clear colour,
        // clear, mask. Colour writes are narrowed to alpha (0, 0, 0, 1) and opened again to (1, 1,
        // 1, 1) afterwards; without the second mask, later draws would write alpha only. The log
        // keeps floating-point parameters in reals, apart from the integer arguments.
        if (c.alphaOnly)
        {
            EXPECT_EQ(scripted.log.Calls()[0].arguments, (Arguments{0, 0, 0, 1}));
            EXPECT_EQ(scripted.log.Calls()[1].reals, (std::vector<double>{0, 0, 0, 1}));
            EXPECT_EQ(scripted.log.Calls()[3].arguments, (Arguments{1, 1, 1, 1}));
        }
    }
}

TEST(GLESDraws, TheRequestedScissorTestReachesGLFirstAtEachCommandItAffectsAndOnlyWhenItChanged)
{
    // Each row is a command whose result depends on the scissor test. A request is only
    // remembered, and the command itself has to bring GL up to date before its entry point runs.
    struct Case
    {
        const char* what;
        std::function<void(GLESApiLayer&)> command;
        const char* entry;
    };
    // One lambda below captures this array by reference, so it must outlive the table.
    const float color[4] = {0, 0, 0, 1};
    const Case cases[] = {
        {"arrays", [](GLESApiLayer& l) { l.DrawArrays(kTriangles, 0, 3, 1); }, "glDrawArrays"},
        {"elements", [](GLESApiLayer& l) { l.DrawElements(kTriangles, 0, 3, 0, 1, 2); }, "glDrawElements"},
        {"indirect arrays", [](GLESApiLayer& l) { l.DrawArraysIndirect(kTriangles, 44, 0); }, "glDrawArraysIndirect"},
        {"indirect elements", [](GLESApiLayer& l) { l.DrawElementsIndirect(kTriangles, 44, 0, 2); }, "glDrawElementsIndirect"},
        {"transform feedback", [](GLESApiLayer& l) { l.DrawWithTransformFeedback(5, 3); }, "glDrawArrays"},
        {"clear", [&color](GLESApiLayer& l) { l.Clear(GL_COLOR_BUFFER_BIT, color, false, 0, 1.0f); }, "glClear"},
        {"blit", [](GLESApiLayer& l) { l.BlitFramebufferSameSize({10, GLESScriptedLayer::kContext}, 1, {11, GLESScriptedLayer::kContext}, 4, 4, 0); },
         "glBlitFramebuffer"},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer s;
        s.Caps().gles.hasBlitFramebuffer = true;
        // Asked on and off again before any command: GL is told nothing.
        s.layer.RequestScissorTest(true);
        // The request is back at off, which is what GL holds at the start, so the command finds no
        // difference to send. Sending each request at once would record an enable and a disable
        // here.
        s.layer.RequestScissorTest(false);
        c.command(s.layer);
        EXPECT_EQ(s.log.Count("glEnable") + s.log.Count("glDisable"), 0) << c.what;

        // On, on, off, off covers a change and a repeat in both directions. A switch is expected
        // at requests 0 and 2 and none at 1 and 3.
        const bool requests[] = {true, true, false, false};
        for (size_t i = 0; i < std::size(requests); ++i)
        {
            const bool on = requests[i];
            // Cleared before the request rather than after it, so a switch made by the request
            // itself would be counted as well.
            s.log.Clear();
            s.layer.RequestScissorTest(on);
            c.command(s.layer);
            const std::vector<std::string> names = s.log.CommandNames();
            // Searches by name because a command may issue other calls around its entry point,
            // such as the framebuffer binds of a blit.
            const auto entry = std::find(names.begin(), names.end(), c.entry);
            ASSERT_NE(entry, names.end()) << c.what;
            // The first command after a change switches GL once, before its own call; a repeat
            // switches nothing.
            const bool changed = i == 0 || requests[i - 1] != on;
            // The switch in the other direction is checked separately below, so an enable followed
            // by a disable cannot pass as one correct change.
            const char* const switchName = on ? "glEnable" : "glDisable";
            const std::vector<GLCallLog::Call> switches = s.log.CallsOf(switchName);
            ASSERT_EQ(switches.size(), changed ? 1u : 0u) << c.what << " request " << i;
            if (changed)
            {
                EXPECT_EQ(switches[0].arguments, (Arguments{GL_SCISSOR_TEST})) << c.what;
                // Both iterators point into the same list of names, so the smaller one is the
                // earlier call. A switch after the draw would only affect the next one.
                EXPECT_LT(std::find(names.begin(), names.end(), switchName), entry) << c.what;
            }
            EXPECT_EQ(s.log.Count(on ? "glDisable" : "glEnable"), 0) << c.what;
            // The layer's shadow must agree with the request once the command has run, whether or
            // not this round switched anything.
            EXPECT_EQ(s.layer.IsEnabled(kGLESCapScissorTest), on) << c.what;
        }
    }

}

// The scissor test GL holds can change under the request without a new request: a direct switch
// or a lost shadow. The next draw must still give GL the requested test, before its own call.
TEST(GLESDraws, AScissorTestChangedUnderTheRequestReachesGLAgainBeforeTheNextDraw)
{
    // A row settles a request with one draw, disturbs the state through change, and names the one
    // switch the next draw must issue.
    struct Case
    {
        const char* what;
        bool requested;
        std::function<void(GLESApiLayer&)> change;
        const char* expectedSwitch;  // null: GL already holds the requested test
    };
    // Losing the shadow makes the GL state unknown, so the next draw must send the switch even if
    // GL still holds the right value. Switching off and on again leaves shadow and request equal,
    // so nothing is due, and a change to blending must not cause a scissor switch.
    const Case cases[] = {
        {"disabled directly", true, [](GLESApiLayer& l) { l.Disable(kGLESCapScissorTest); }, "glEnable"},
        {"enabled directly", false, [](GLESApiLayer& l) { l.Enable(kGLESCapScissorTest); }, "glDisable"},
        {"shadow lost while on", true, [](GLESApiLayer& l) { l.InvalidateStateCache(); }, "glEnable"},
        {"shadow lost while off", false, [](GLESApiLayer& l) { l.InvalidateStateCache(); }, "glDisable"},
        {"switched and back", true, [](GLESApiLayer& l) { l.Disable(kGLESCapScissorTest); l.Enable(kGLESCapScissorTest); }, nullptr},
        {"another capability", true, [](GLESApiLayer& l) { l.Enable(kGLESCapBlend); }, nullptr},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer s;
        s.layer.RequestScissorTest(c.requested);
        // This draw pushes the request to GL, so the change that follows acts on a settled state
        // and not on a pending request.
        s.layer.DrawArrays(kTriangles, 0, 3, 1);
        c.change(s.layer);
        // Drops the calls made by the change itself. The direct Disable or Enable would otherwise
        // be counted with the switches of the next draw.
        s.log.Clear();
        s.layer.DrawArrays(kTriangles, 0, 3, 1);
        const std::vector<std::string> names = s.log.CommandNames();
        const auto draw = std::find(names.begin(), names.end(), "glDrawArrays");
        ASSERT_NE(draw, names.end()) << c.what;
        const char* const wrongSwitch = c.requested ? "glDisable" : "glEnable";
        EXPECT_EQ(s.log.Count(wrongSwitch), 0) << c.what;
        if (c.expectedSwitch == nullptr)
            EXPECT_EQ(s.log.Count("glEnable") + s.log.Count("glDisable"), 0) << c.what;
        else
        {
            const std::vector<GLCallLog::Call> switches = s.log.CallsOf(c.expectedSwitch);
            ASSERT_EQ(switches.size(), 1u) << c.what;
            EXPECT_EQ(switches[0].arguments, (Arguments{GL_SCISSOR_TEST})) << c.what;
            EXPECT_LT(std::find(names.begin(), names.end(), c.expectedSwitch), draw) << c.what;
        }
        EXPECT_EQ(s.layer.IsEnabled(kGLESCapScissorTest), c.requested) << c.what;
    }
}

TEST(GLESStateRecord, TexturesBindOncePerUnitAndSamplerKeysRebindOnlyTheSampler)
{
    GLESScriptedLayer scripted;
    GLESScriptedLayer& s = scripted;
    s.Caps().shaderCapsFlags |= 0x4000u;
    // Gives the record units 0 to 31, which makes unit 40 below out of range while units 3, 4 and
    // 5 are valid.
    s.Caps().maxTextureUnits = 32;
    GLESBufferManager buffers(s.layer);
    GLESStateRecord record(s.layer, buffers);

    LogCapture console;
    // The arguments are texture, target, unit and sampler key. An out-of-range unit must be
    // refused before the record or GL is touched, hence the empty log and zero units in use.
    record.SetTexture(9, GL_TEXTURE_2D, 40, 0);
    EXPECT_TRUE(s.log.Calls().empty());
    ASSERT_EQ(console.Entries().size(), 1u);
    EXPECT_EQ(console.Entries()[0].message, "OpenGL Error: Invalid texture unit!");
    EXPECT_EQ(record.GetUnitsInUse(), 0u);

    record.SetTexture(9, GL_TEXTURE_2D, 5, 0x1FFFF);  // beyond the sampler table: sampler 0
    record.SetTexture(9, GL_TEXTURE_2D, 3, 0x1FFFF);
    // The result is the highest unit used plus one, not the number of units that hold a texture:
    // units 5 and 3 are set, and the answer is 6.
    EXPECT_EQ(record.GetUnitsInUse(), 6u);
    s.log.Clear();
    record.SetTexture(9, GL_TEXTURE_2D, 3, 0x1FFFF);
    EXPECT_TRUE(s.log.CommandNames().empty()) << "the same texture again on unit 3";
    // Unit 3 is active: the texture unit 5 already holds needs no switch of the active unit, and
    // another texture on unit 5 switches to it before binding.
    record.SetTexture(9, GL_TEXTURE_2D, 5, 0x1FFFF);
    EXPECT_TRUE(s.log.CommandNames().empty()) << "the texture unit 5 holds, from unit 3";
    // The log is still empty at this point, so the two calls compared next belong to this line
    // alone.
    record.SetTexture(11, GL_TEXTURE_2D, 5, 0x1FFFF);
    EXPECT_EQ(s.log.CommandNames(), (std::vector<std::string>{"glActiveTexture", "glBindTexture"}));
    EXPECT_EQ(s.log.CallsOf("glActiveTexture").at(0).arguments, (Arguments{GL_TEXTURE0 + 5}));
    EXPECT_EQ(s.log.CallsOf("glBindTexture").at(0).arguments, (Arguments{GL_TEXTURE_2D, 11}));
    // The log is not cleared first, so the count staying at 2 shows that this call added nothing.
    // Unit 5 is now the active one, yet unit 3 needs neither a switch nor a bind.
    record.SetTexture(9, GL_TEXTURE_2D, 3, 0x1FFFF);
    EXPECT_EQ(s.log.CommandNames().size(), 2u) << "unit 3 holds texture 9 still";
    // Puts texture 9 back on unit 5 and leaves that work out of the log for the sampler checks.
    record.SetTexture(9, GL_TEXTURE_2D, 5, 0x1FFFF);
    s.log.Clear();

    // Key 0b01'10'01'01: linear, wrap U clamp, V mirror, W clamp.
    const uint32_t key = 1 | (1 << 2) | (2 << 4) | (1 << 6);
    record.SetTexture(9, GL_TEXTURE_2D, 3, key);
    // Only the key differs from what unit 3 holds, so the texture stays bound and just the sampler
    // object changes.
    EXPECT_EQ(s.log.Count("glBindTexture"), 0);
    EXPECT_EQ(s.log.Count("glGenSamplers"), 1);
    // Looks up the sampler already made for this key. The count of glGenSamplers is still expected
    // to be 1 further down, so this lookup must not create another.
    const GLuint sampler = record.GetSampler(key);
    ASSERT_NE(sampler, 0u);
    EXPECT_EQ(s.log.CallsOf("glBindSampler").at(0).arguments, (Arguments{3, sampler}));
    const std::vector<GLCallLog::Call> parameters = s.log.CallsOf("glSamplerParameteri");
    // Five parameters describe a new sampler. The positions checked here are the S and T wraps at
    // 0 and 1 and the minification filter at 4, so reordering the setup calls breaks this test.
    ASSERT_EQ(parameters.size(), 5u);
    EXPECT_EQ(parameters[0].arguments, (Arguments{sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}));
    EXPECT_EQ(parameters[1].arguments, (Arguments{sampler, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT}));
    EXPECT_EQ(parameters[4].arguments, (Arguments{sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR}));
    // The sampler object is made once per key.
    record.SetTexture(9, GL_TEXTURE_2D, 4, key);
    EXPECT_EQ(s.log.Count("glGenSamplers"), 1);
    // A forgotten texture is set on the unit again; the layer's shadow still knows it is bound.
    record.ForgetTexture(9);
    // Two layers of bookkeeping are involved. ForgetTexture clears the record's entry for the
    // unit, while the layer's shadow of the GL binding stays, which is why setting the texture
    // again fills the entry without a glBindTexture.
    EXPECT_EQ(record.GetUnit(4).texture, GLESStateRecord::kNone);
    s.log.Clear();
    record.SetTexture(9, GL_TEXTURE_2D, 4, key);
    EXPECT_EQ(record.GetUnit(4).texture, 9u);
    EXPECT_EQ(s.log.Count("glBindTexture"), 0);
    record.DeleteSamplers();
}

TEST(GLESStateRecord, SetProgramUsesTheProgramFlagsTheWorldMatrixAndCanReapply)
{
    GLESScriptedLayer s;
    GLESBufferManager buffers(s.layer);
    GLESStateRecord record(s.layer, buffers);
    // Starts at 0 so that the 1 expected below can only come from SetProgram.
    record.worldMatrixChanged = 0;
    record.SetProgram(7, false, 0, 0);
    record.SetProgram(7, false, 0, 0);
    // The second call names the program that is already current and is filtered out.
    EXPECT_EQ(s.log.Count("glUseProgram"), 1);
    EXPECT_EQ(record.worldMatrixChanged, 1);
    // Set after the record was built, so the flag has to be read when a program is set and not
    // cached at construction.
    s.Caps().gles.reapplyCurrentProgram = 1;
    s.log.Clear();
    record.SetProgram(7, false, 0, 0);
    const std::vector<GLCallLog::Call> uses = s.log.CallsOf("glUseProgram");
    // Setting the current program again takes two calls: program 0 first, then 7, so the driver
    // sees a real change of program.
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].arguments[0], 0);
    EXPECT_EQ(uses[1].arguments[0], 7);
}

TEST(GLESTextures, StorageAllocatesTheLevelsLargerThanOneBlock)
{
    struct Case
    {
        const char* what;
        int32_t format;
        int mips;
        bool fullMipCount;
        // The level count returned to the caller, also used for GL_TEXTURE_MAX_LEVEL. The field
        // after it is the count handed to glTexStorage2D, which can be larger.
        int levels;
        int storageLevels;
    };
    // A 512 texture has 10 levels down to 1x1. For the 4x4 block format the two smallest are left
    // out, so 10 gives 8 and the last level kept is 4x4; a request for 2 levels still yields 1,
    // not 0. RGBA8 has no blocks to fill and keeps all 10.
    const Case cases[] = {
        {"10-level ASTC 4x4", kFormatASTC4x4, 10, false, 8, 8},
        {"10-level ASTC 4x4, storage takes the full count", kFormatASTC4x4, 10, true, 8, 10},
        {"2-level ASTC 4x4", kFormatASTC4x4, 2, false, 1, 1},
        {"10-level RGBA8", kFormatRGBA8, 10, false, 10, 10},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer s;
        // With this flag the driver is asked for all 10 levels, but the returned count stays at 8,
        // so sampling is still limited to the levels that will have data.
        s.Caps().gles.textureStorageFullMipCount = c.fullMipCount;
        EXPECT_EQ(s.layer.AllocateTextureStorage(31, GL_TEXTURE_2D, c.format, c.mips, 1, 512, 512, 1), c.levels) << c.what;
        const std::vector<GLCallLog::Call> storage = s.log.CallsOf("glTexStorage2D");
        ASSERT_EQ(storage.size(), 1u) << c.what;
        EXPECT_EQ(storage[0].arguments[1], c.storageLevels) << c.what;
        // The loop below would pass without checking anything if the parameter were not set, so
        // its presence is recorded and checked on its own.
        bool maxLevel = false;
        for (const GLCallLog::Call& call : s.log.CallsOf("glTexParameteri"))
            if (call.arguments[1] == GL_TEXTURE_MAX_LEVEL)
            {
                maxLevel = true;
                // GL takes the index of the last level, so 8 levels give 7.
                EXPECT_EQ(call.arguments[2], c.levels - 1) << c.what;
            }
        EXPECT_TRUE(maxLevel) << c.what;
        // The unit's texture is given back.
        EXPECT_EQ(s.layer.GetBoundTexture(0), 0u) << c.what;
    }

    // A texture with immutable storage already: nothing but the query.
    GLESScriptedLayer s;
    struct Immutable
    {
        // A plain static function with the GL calling convention, because the entry table holds
        // raw function pointers that cannot carry captured state. It answers 1 for the immutable
        // flag and 0 for other names.
        static void GL_APIENTRY Query(GLenum, GLenum name, GLint* value) { *value = name == GL_TEXTURE_IMMUTABLE_FORMAT ? 1 : 0; }
    };
    s.layer.gl.glGetTexParameteriv = &Immutable::Query;
    // The level count is still returned, so a caller cannot tell from it whether storage was made
    // now or existed before.
    EXPECT_EQ(s.layer.AllocateTextureStorage(31, GL_TEXTURE_2D, kFormatRGBA8, 1, 1, 64, 64, 1), 1);
    EXPECT_EQ(s.log.Count("glTexStorage2D"), 0);
    EXPECT_EQ(s.log.Count("glTexParameteri"), 0);
}

TEST(GLESTextures, WithoutImmutableStorageOnlyLevelZeroIsSpecifiedAndArraysUploadBySubImage)
{
    GLESScriptedLayer s;
    s.Caps().gles.hasTextureStorage = 0;
    // The translation tables are built from the capabilities, so they have to be rebuilt after the
    // change above and before the allocation that uses them.
    s.layer.GetTranslationTables().Build(s.Caps(), kGLESDeviceLevelES31);
    EXPECT_EQ(s.layer.AllocateTextureStorage(31, GL_TEXTURE_2D_ARRAY, kFormatRGBA8, 1, 1, 64, 64, 4), 1);
    const std::vector<GLCallLog::Call> images = s.log.CallsOf("glTexImage3D");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].arguments[0], GL_TEXTURE_2D_ARRAY);
    EXPECT_EQ(images[0].arguments[1], 0) << "level 0";
    EXPECT_EQ(s.log.Count("glGenerateMipmap"), 0) << "one mip";
    // If a minification filter is set, it must be one that does not read mipmaps, because this
    // texture has a single level.
    for (const GLCallLog::Call& call : s.log.CallsOf("glTexParameteri"))
    {
        if (call.arguments[1] == GL_TEXTURE_MIN_FILTER)
        {
            EXPECT_EQ(call.arguments[2], GL_NEAREST);
        }
    }

    s.log.Clear();
    // One 64x64 layer at 4 bytes per texel, 16384 bytes, which matches the depth of 1 in the
    // upload.
    const uint8_t texels[64 * 64 * 4] = {};
    s.layer.UploadTextureLevel(31, GL_TEXTURE_2D_ARRAY, 2, kFormatRGBA8, 0, 64, 64, 1, 0, texels);
    const std::vector<GLCallLog::Call> uploads = s.log.CallsOf("glTexSubImage3D");
    ASSERT_EQ(uploads.size(), 1u);
    // Compares target, level, the three offsets and the three sizes. Layer 2 arrives as the z
    // offset with a depth of 1, so the other layers are left alone. The remaining parameters,
    // format, type and data pointer, are not compared.
    EXPECT_EQ(Arguments(uploads[0].arguments.begin(), uploads[0].arguments.begin() + 8),
              (Arguments{GL_TEXTURE_2D_ARRAY, 0, 0, 0, 2, 64, 64, 1}));

    // With mips, level 0 and glGenerateMipmap make the chain.
    s.log.Clear();
    // 64x64 with 7 mips is the full chain down to 1x1, which is what glGenerateMipmap fills from
    // level 0.
    s.layer.AllocateTextureStorage(32, GL_TEXTURE_2D, kFormatRGBA8, 7, 1, 64, 64, 1);
    EXPECT_EQ(s.log.Count("glTexImage2D"), 1);
    EXPECT_EQ(s.log.Count("glGenerateMipmap"), 1);
}

TEST(GLESTextures, SamplerStateTranslatesFiltersAndWraps)
{
    struct Case
    {
        GLESSamplerDescription sampler;
        bool mirrorOnce;
        GLenum wrapS, wrapT, minFilter, magFilter;
    };
    // The first four values are filter and wrap U, V and W. Wrap 3 becomes mirror-once only where
    // the capability exists and falls back to GL_MIRRORED_REPEAT otherwise. The flag near the end
    // decides whether the minification filter uses mipmaps: filter 2 gives GL_LINEAR_MIPMAP_LINEAR
    // with it and GL_LINEAR without. The magnification filter does not depend on it.
    const Case cases[] = {
        {{2, 0, 1, 0, 0, 0.0f, false, 2}, false, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR},
        {{2, 2, 3, 0, 0, 0.0f, true, 2}, false, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {{0, 3, 0, 0, 0, 0.0f, true, 2}, true, GL_MIRROR_CLAMP_TO_EDGE_EXT, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {{1, 0, 0, 0, 0, 0.0f, true, 2}, false, GL_REPEAT, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer s;
        s.Caps().hasMirrorOnceWrap = c.mirrorOnce;
        s.layer.ApplySamplerState(GL_TEXTURE_2D, c.sampler, true);
        // Collecting by parameter name makes the check independent of call order and keeps the
        // last value if one is set twice. A parameter that was not set reads as 0, which matches
        // none of the expected enums.
        std::map<int64_t, int64_t> parameters;
        for (const GLCallLog::Call& call : s.log.CallsOf("glTexParameteri"))
            parameters[call.arguments[1]] = call.arguments[2];
        EXPECT_EQ(parameters[GL_TEXTURE_WRAP_S], c.wrapS);
        EXPECT_EQ(parameters[GL_TEXTURE_WRAP_T], c.wrapT);
        EXPECT_EQ(parameters[GL_TEXTURE_MIN_FILTER], c.minFilter);
        EXPECT_EQ(parameters[GL_TEXTURE_MAG_FILTER], c.magFilter);
    }
    GLESScriptedLayer s;
    s.layer.ApplySamplerState(GL_TEXTURE_2D_MULTISAMPLE, cases[0].sampler, true);
    EXPECT_TRUE(s.log.Calls().empty()) << "multisampled textures take no sampler state";
}

TEST(GLESTextures, SparseTexturesMustBeWholeTiles)
{
    struct Case
    {
        int tileWidth, tileHeight, width, height;
        bool ok;
    };
    // Each axis is checked against its own tile size: 1000 leaves a remainder of 232 over 256 and
    // is refused, 1024 is 4 tiles, and 512x384 is 2 by 3 tiles of 256x128. A reported tile size of
    // 0 accepts only a size of 0, so the check must not divide by it. A reported -1 accepts 1000.
    const Case cases[] = {
        {256, 256, 1000, 1000, false}, {256, 256, 1024, 1024, true}, {0, 0, 0, 0, true},
        {0, 0, 256, 256, false},       {-1, -1, 1000, 1000, true},   {256, 128, 512, 384, true},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer s;
        // The scripted driver answers the page sizes through glGetInternalformativ's slot.
        struct Answer
        {
            // The values live in function-local statics because a local class cannot have static
            // data members and the query function cannot capture the current case.
            static int& Width() { static int value; return value; }
            static int& Height() { static int value; return value; }
            static void GL_APIENTRY Query(GLenum, GLenum, GLenum name, GLsizei, GLint* out)
            {
                *out = name == 0x9195 ? Width() : Height();
            }
        };
        // The statics keep their values from one case to the next, so both are set again before
        // the driver is asked.
        Answer::Width() = c.tileWidth;
        Answer::Height() = c.tileHeight;
        s.layer.gl.glGetInternalformativ = &Answer::Query;
        LogCapture console;
        int tileWidth = 0, tileHeight = 0, sparseLevels = 0;
        EXPECT_EQ(s.layer.CreateSparseTexture(GL_TEXTURE_2D, kFormatRGBA8, 5, c.width, c.height, &tileWidth, &tileHeight, &sparseLevels),
                  c.ok)
            << c.width << " over " << c.tileWidth;
        // The tile size is reported on refusal too, so a caller can use it to choose a size that
        // fits.
        EXPECT_EQ(tileWidth, c.tileWidth);
        if (!c.ok)
        {
            ASSERT_EQ(console.Entries().size(), 1u);
            EXPECT_EQ(console.Entries()[0].message,
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is " +
                          std::to_string(c.tileWidth) + "x" + std::to_string(c.tileHeight) + "; trying to create texture of size " +
                          std::to_string(c.width) + "x" + std::to_string(c.height));
            // A refused size must not leave storage behind on the texture, which would be
            // immutable from then on.
            EXPECT_EQ(s.log.Count("glTexStorage2D"), 0);
        }
        else
        {
            EXPECT_EQ(s.log.Count("glTexStorage2D"), 1);
            // The driver reports no sparse levels here, so the whole tail is committed at once.
            EXPECT_EQ(s.log.Count("glTexPageCommitment"), 1);
        }
    }
}

TEST(GLESFramebuffers, DeletionRebindsTheReplacementAndNeverDeletesAnotherContextsFramebuffer)
{
    GLESScriptedLayer s;
    GLESApiLayer& layer = s.layer;
    // A framebuffer name is valid only together with the context that made it. This pair is the
    // state a deleted handle must end in, so a second delete can recognise it.
    const GLESContextBoundName deleted = {0xFFFFFFFFu, kGLESInvalidContextHandle};
    GLESContextBoundName bound = layer.GenerateFramebuffer();
    GLESContextBoundName replacement = layer.GenerateFramebuffer();
    EXPECT_EQ(bound.context, GLESScriptedLayer::kContext);
    // Target 0 is the draw binding and 1 the read binding. The same framebuffer is on both, so its
    // deletion has to repair both.
    layer.BindFramebuffer(0, bound);
    layer.BindFramebuffer(1, bound);
    s.log.Clear();
    layer.DeleteFramebuffer(bound, replacement);
    // The handle is passed by reference and overwritten, so the caller is not left with a name
    // that GL may hand out again.
    EXPECT_EQ(bound, deleted);
    std::vector<GLCallLog::Call> binds = s.log.CallsOf("glBindFramebuffer");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].arguments, (Arguments{GL_DRAW_FRAMEBUFFER, replacement.name}));
    EXPECT_EQ(binds[1].arguments, (Arguments{GL_READ_FRAMEBUFFER, replacement.name}));
    // The delete comes last. GL resets a binding to 0 when its framebuffer is deleted, so
    // rebinding first keeps the replacement in place and the layer's shadow in step with GL.
    EXPECT_EQ(s.log.Calls().back().name, "glDeleteFramebuffers");

    // Deleting the replacement itself binds framebuffer 0 in its place.
    s.log.Clear();
    // A copy is needed because the call overwrites its first argument. The replacement is bound to
    // both targets from the step above, and it cannot stand in for itself.
    GLESContextBoundName same = replacement;
    layer.DeleteFramebuffer(replacement, same);
    binds = s.log.CallsOf("glBindFramebuffer");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].arguments, (Arguments{GL_DRAW_FRAMEBUFFER, 0}));

    // Another context's: GL is given the invalid name, and the pair still ends invalid.
    s.log.Clear();
    // Names are per context, so 5 may belong to a different framebuffer in the current one.
    // Neither binding holds this pair, so no rebinding is expected.
    GLESContextBoundName foreign = {5, GLESScriptedLayer::kOtherContext};
    layer.DeleteFramebuffer(foreign, kGLESNoContextBoundName);
    EXPECT_EQ(foreign, deleted);
    ASSERT_EQ(s.log.Count("glDeleteFramebuffers"), 1);
    EXPECT_EQ(s.log.CallsOf("glBindFramebuffer").size(), 0u);
    // The deleted pair and name 0 do nothing.
    s.log.Clear();
    // The pair was invalidated by the previous delete, so this is a repeated delete. Name 0 is
    // GL's default framebuffer and is skipped as well.
    layer.DeleteFramebuffer(foreign, kGLESNoContextBoundName);
    GLESContextBoundName zero = {0, GLESScriptedLayer::kContext};
    layer.DeleteFramebuffer(zero, kGLESNoContextBoundName);
    EXPECT_TRUE(s.log.Calls().empty());
}

TEST(GLESFramebuffers, ScaledResolvesWithoutDriverSupportBlitInTwoSteps)
{
    struct Case
    {
        const char* what;
        int samples;
        int destinationWidth;
        bool scaledResolve;
        // One entry per expected blit, in order, so the length of the list also states how many
        // steps the resolve takes.
        std::vector<GLenum> filters;
    };
    const Case cases[] = {
        {"multisampled, 2x down, no scaled resolve", 4, 32, false, {GL_NEAREST, GL_LINEAR}},
        {"multisampled, 2x down, scaled resolve", 4, 32, true, {0x90BB}},
        {"multisampled, same size", 4, 64, false, {GL_NEAREST}},
        {"single-sampled, 2x down", 0, 32, false, {GL_LINEAR}},
    };
    for (const Case& c : cases)
    {
        GLESScriptedLayer s;
        s.Caps().gles.hasScaledResolve = c.scaledResolve;
        // The layer learns whether the source is multisampled by asking the driver, so the answer
        // has to be scripted before the blit.
        s.log.SetInteger(GL_SAMPLE_BUFFERS, c.samples > 0 ? 1 : 0);
        const GLESContextBoundName source = {10, GLESScriptedLayer::kContext};
        const GLESContextBoundName destination = {11, GLESScriptedLayer::kContext};
        const GLESContextBoundName scratch = {12, GLESScriptedLayer::kContext};
        // The source is 64x64 and the destination is square, so a width of 32 halves both axes and
        // 64 needs no scaling.
        const int from[4] = {0, 0, 64, 64};
        const int to[4] = {0, 0, c.destinationWidth, c.destinationWidth};
        // The scratch framebuffer is used only in the two-step case. GL does not allow a plain
        // multisampled blit to change size, so the samples are first resolved into it at 64x64 and
        // the result is then scaled to 32x32 with linear filtering.
        s.layer.BlitFramebuffer(source, 3, destination, scratch, from, to, 0);
        const std::vector<GLCallLog::Call> blits = s.log.CallsOf("glBlitFramebuffer");
        ASSERT_EQ(blits.size(), c.filters.size()) << c.what;
        for (size_t i = 0; i < blits.size(); ++i)
            EXPECT_EQ(blits[i].arguments[9], int64_t(c.filters[i])) << c.what;
        if (blits.size() == 2)
        {
            EXPECT_EQ(Arguments(blits[0].arguments.begin(), blits[0].arguments.begin() + 8), (Arguments{0, 0, 64, 64, 0, 0, 64, 64}))
                << "resolved at the source size";
            EXPECT_EQ(Arguments(blits[1].arguments.begin(), blits[1].arguments.begin() + 8), (Arguments{0, 0, 64, 64, 0, 0, 32, 32}));
        }
        // Both bindings are back as they were.
        EXPECT_EQ(s.layer.GetBoundFramebuffer(0).name, 0u) << c.what;
        EXPECT_EQ(s.layer.GetBoundFramebuffer(1).name, 0u) << c.what;
        // One call selects the attachment to read, here through read-buffer code 3, and one puts
        // the read buffer back.
        EXPECT_EQ(s.log.Count("glReadBuffer"), 2) << c.what;
        EXPECT_EQ(s.log.CallsOf("glReadBuffer").at(0).arguments[0], GL_COLOR_ATTACHMENT0);
    }

    // Read-buffer code 1 leaves the read buffer alone, before and after.
    GLESScriptedLayer s;
    s.layer.BlitFramebufferSameSize({10, GLESScriptedLayer::kContext}, 1, {11, GLESScriptedLayer::kContext}, 64, 64, 0);
    EXPECT_EQ(s.log.Count("glBlitFramebuffer"), 1);
    EXPECT_EQ(s.log.Count("glReadBuffer"), 0);
}

TEST(GLESFramebuffers, DrawBuffersUseTheSingularEntryOnlyOnDesktopLevelsForOneBuffer)
{
    struct Case
    {
        GLESDeviceLevel level;
        int count;
        const char* entry;
    };
    // glDrawBuffer exists in desktop GL but not in OpenGL ES, so the ES levels must use the plural
    // entry even for a single buffer.
    const Case cases[] = {
        {kGLESDeviceLevelES30, 1, "glDrawBuffers"},
        {kGLESDeviceLevelES30, 2, "glDrawBuffers"},
        {kGLESDeviceLevelGL45, 1, "glDrawBuffer"},
        {kGLESDeviceLevelGL45, 3, "glDrawBuffers"},
    };
    const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    for (const Case& c : cases)
    {
        GLESScriptedLayer s;
        s.layer.SetLevel(c.level);
        s.layer.SetDrawBuffers(c.count, buffers);
        // Comparing the whole list of commands also rules out a second, redundant call.
        EXPECT_EQ(s.log.CommandNames(), std::vector<std::string>{c.entry}) << c.level << " / " << c.count;
    }
}

TEST(GLESPrograms, FailuresReportTheDriversLogOrThatThereIsNone)
{
    GLESScriptedLayer s;
    // The scripted driver reports failure and no log for every shader and program.
    LogCapture console;
    // Stage code 4 selects the fragment shader. Compiling does not report anything by itself; the
    // result is examined by CheckShader.
    GLuint shader = s.layer.CompileShader(4, "void main() {}");
    EXPECT_EQ(s.log.CallsOf("glShaderSource").at(0).text, "void main() {}");
    EXPECT_EQ(s.log.CallsOf("glCreateShader").at(0).arguments[0], GL_FRAGMENT_SHADER);
    EXPECT_FALSE(s.layer.CheckShader(shader, 77));
    // A failed shader is deleted and the caller's handle is overwritten through the reference, so
    // it cannot be attached by mistake later.
    EXPECT_EQ(shader, 0xFFFFFFFFu);
    ASSERT_EQ(console.Entries().size(), 1u);
    EXPECT_EQ(console.Entries()[0].message, "GLSL compilation failed, no infolog provided");
    // The 77 given to CheckShader travels into the log entry, which ties the message to the object
    // it concerns.
    EXPECT_EQ(console.Entries()[0].instanceID, 77);
    EXPECT_EQ(console.Entries()[0].mode & 1, 1);
    EXPECT_EQ(s.log.Count("glDeleteShader"), 1);

    // The five parameters are stage slots and 0 means the stage is absent, so only shaders 3 and 4
    // are attached.
    GLuint program = s.layer.CreateProgram(3, 0, 0, 0, 4);
    EXPECT_EQ(s.log.Count("glAttachShader"), 2);
    // Makes the program current before the check, which sets up the unbinding expected below.
    s.layer.UseProgram(program, false);
    s.log.Clear();
    EXPECT_FALSE(s.layer.CheckProgram(program));
    // The console still holds the compile failure from above, so the link message is the last
    // entry and not the first.
    EXPECT_EQ(console.Entries().back().message, "-------- GLSL link failed, no info log provided.");
    EXPECT_EQ(program, 0xFFFFFFFFu);
    // The failed program was current: it is unbound before it goes.
    const std::vector<std::string> expected = {"glUseProgram", "glDeleteProgram"};
    // GL only marks a current program for deletion and keeps it alive until it is replaced, so
    // unbinding has to come before glDeleteProgram.
    EXPECT_EQ(s.log.CommandNames(), expected);
    // The shadow must follow the unbinding. If it kept the old name, a later program that was
    // given the same name would be taken as already current and not be bound.
    EXPECT_EQ(s.layer.GetCurrentProgram(), 0u);
}
