/*
 * Runs the GL layer against a scripted driver: GLCallLog answers its queries from values set by
 * the test and records the calls that reach it. Most tests set a level, script strings,
 * extensions, integers or queued errors, call the layer, then compare the answer, the recorded
 * calls or the captured console lines. The graphics caps are shared state that steers labels,
 * markers and the buffer workaround, so tests that depend on them change them within a
 * GraphicsCapsScope. Tests that run Init also make their local layer the current one, and must
 * clear that pointer before the layer is destroyed.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestScopes.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// A layer whose driver is the call log alone.
struct ScriptedLayer
{
    // The order of the members matters: the log is built on the layer, so it must come after it,
    // and destruction runs backwards, ending with the caps scope.
    GraphicsCapsScope caps;
    GLESApiLayer layer;
    GLCallLog log{layer};

    // The level is set directly instead of through Init, so the call log is still empty when a
    // test starts and exact call lists can be compared.
    explicit ScriptedLayer(GLESDeviceLevel level) { layer.SetLevel(level); }
};
}

// On ES 2 the extensions are one blank-joined string, so a plain substring search is not enough. A
// hit counts when both its ends are a blank or an end of the string, and a rejected hit must not
// end the search.
TEST(GLESApiLayer, ExtensionQueryOnLevel1MatchesWholeNamesAnywhereInTheString)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool expected;
    };
    // In "GL_EXT_foo_bar GL_EXT_foo" the hit at offset 0 is followed by '_' and is rejected, while
    // the one at offset 15 ends the string and matches. "XGL_EXT_foo GL_EXT_foo_bar" has two hits,
    // at 1 and 12, and both fail: one for the character before it, the other for the one after.
    // The empty name must answer false although a substring search finds it everywhere.
    const Case cases[] = {
        {"GL_OES_depth24 GL_EXT_foo", "GL_EXT_foo", true},
        {"GL_EXT_foo", "GL_EXT_foo", true},
        // A longer name before the queried one no longer hides it.
        {"GL_EXT_foo_bar GL_EXT_foo", "GL_EXT_foo", true},
        {"GL_EXT_foo_bar", "GL_EXT_foo", false},
        // The queried name as the tail of another is no match either.
        {"XGL_EXT_foo", "GL_EXT_foo", false},
        {"XGL_EXT_foo GL_EXT_foo_bar", "GL_EXT_foo", false},
        {"GL_EXT_foo GL_OES_bar ", "GL_OES_bar", true},
        {"", "GL_EXT_foo", false},
        {"GL_EXT_foo", "", false},
    };
    for (const Case& c : cases)
    {
        // A new layer for each row, so no row can see a string set for an earlier one.
        ScriptedLayer scripted(kGLESDeviceLevelES20);
        scripted.log.SetString(GL_EXTENSIONS, c.list);
        EXPECT_EQ(scripted.layer.QueryExtension(c.name), c.expected) << "'" << c.list << "' / " << c.name;
    }
    // A driver may return null for the string, which must read as "no extensions" and not be
    // dereferenced.
    ScriptedLayer without(kGLESDeviceLevelES20);
    without.log.SetString(GL_EXTENSIONS, nullptr);
    EXPECT_FALSE(without.layer.QueryExtension("GL_EXT_foo"));
}

// From ES 3.0 on the names are read one at a time by index, so the comparison is plain equality:
// "GL_EXT_foo" is not found although "GL_EXT_foo_bar" begins with it.
TEST(GLESApiLayer, ExtensionQueryAboveLevel1ComparesEachIndexedNameExactly)
{
    ScriptedLayer scripted(kGLESDeviceLevelES30);
    scripted.log.SetExtensions({"GL_EXT_foo_bar", "GL_KHR_debug"});
    EXPECT_TRUE(scripted.layer.QueryExtension("GL_KHR_debug"));
    EXPECT_TRUE(scripted.layer.QueryExtension("GL_EXT_foo_bar"));
    EXPECT_FALSE(scripted.layer.QueryExtension("GL_EXT_foo"));
    // The joined string must not be asked for here: a desktop core profile answers
    // glGetString(GL_EXTENSIONS) with an error.
    EXPECT_EQ(scripted.log.Count("glGetString"), 0);
}

TEST(GLESApiLayer, NoExtensionsOptionAnswersFalseForEveryName)
{
    // The option has to be in force before the query. The driver does list the extension below, so
    // the false answer can come from nothing but the option.
    CommandLineScope options({"-no-extensions"});
    ScriptedLayer scripted(kGLESDeviceLevelES30);
    scripted.log.SetExtensions({"GL_KHR_debug"});
    EXPECT_FALSE(scripted.layer.QueryExtension("GL_KHR_debug"));
}

// The ES 2 text is passed on unchanged. Above that it is put together from the indexed names with
// a blank before each, so two names give " GL_A GL_B"; code that splits or compares the text must
// allow for the leading blank.
TEST(GLESApiLayer, ExtensionStringIsTheDriversOnLevel1AndBlankLedAbove)
{
    {
        ScriptedLayer scripted(kGLESDeviceLevelES20);
        scripted.log.SetString(GL_EXTENSIONS, "GL_A GL_B");
        EXPECT_EQ(scripted.layer.GetExtensionString(), core::string("GL_A GL_B"));
    }
    {
        ScriptedLayer scripted(kGLESDeviceLevelGL45);
        scripted.log.SetExtensions({"GL_A", "GL_B"});
        EXPECT_EQ(scripted.layer.GetExtensionString(), core::string(" GL_A GL_B"));
    }
}

TEST(GLESApiLayer, DriverStringsAndIntegers)
{
    ScriptedLayer scripted(kGLESDeviceLevelES30);
    scripted.log.SetString(GL_VENDOR, "V");
    scripted.log.SetString(GL_RENDERER, "R");
    scripted.log.SetString(GL_VERSION, "OpenGL ES 3.0 X");
    scripted.log.SetInteger(GL_MAX_TEXTURE_SIZE, 4096);
    // The argument is the layer's own index, not a GL enum: 0 is the vendor, 1 the renderer and 2
    // the version.
    EXPECT_STREQ(scripted.layer.GetDriverString(0), "V");
    EXPECT_STREQ(scripted.layer.GetDriverString(1), "R");
    EXPECT_STREQ(scripted.layer.GetDriverString(2), "OpenGL ES 3.0 X");
    EXPECT_EQ(scripted.layer.GetInteger(GL_MAX_TEXTURE_SIZE), 4096);
    // A parameter GL writes nothing for reads as 0.
    EXPECT_EQ(scripted.layer.GetInteger(GL_MAX_SAMPLES), 0);
    // The level table is static and needs no layer. The mask is compared as a whole, so a change
    // to any feature bit of the ES 3.1 row fails here.
    EXPECT_EQ(GLESApiLayer::GetLevelInfo(kGLESDeviceLevelES31).featureMask, 0x10ceebu);
    EXPECT_EQ(GLESApiLayer::GetLevelInfo(kGLESDeviceLevelGL41).minor, 1);
}

// A driver that keeps returning errors must not hang the check or flood the console. The limit is
// tested after an error has been read, so the loop ends on the eleventh, the first count above 10,
// and four of the fifteen stay queued.
TEST(GLESApiLayer, CheckErrorsReportsElevenOfFifteenErrorsAndAnswersFalse)
{
    ScriptedLayer scripted(kGLESDeviceLevelES30);
    std::vector<GLenum> errors;
    // The codes run from 0x500 to 0x507 and then repeat. Entry 6 is therefore 0x506, the
    // framebuffer error, and entry 7 is 0x507, which is reported as unknown.
    for (int i = 0; i < 15; ++i)
        errors.push_back(GLenum(0x500 + i % 8));
    scripted.log.QueueErrors(errors);
    LogCapture log;
    EXPECT_FALSE(scripted.layer.CheckErrors("Draw", "File.cpp", 42));
    ASSERT_EQ(log.Entries().size(), 11u);
    EXPECT_EQ(log.Entries()[0].message, "Draw: GL_INVALID_ENUM: enum argument out of range");
    EXPECT_EQ(log.Entries()[6].message,
              "Draw: GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command");
    EXPECT_EQ(log.Entries()[7].message, "Draw: Unknown error");
    EXPECT_EQ(log.Entries()[0].mode, 2);
    EXPECT_EQ(log.Entries()[0].file, "File.cpp");
    EXPECT_EQ(log.Entries()[0].line, 42);
    EXPECT_EQ(log.CountLines("GLES: error count exceeds 10, stop reporting errors"), 1);
    // Reading stopped at the eleventh error.
    EXPECT_EQ(scripted.log.Count("glGetError"), 11);
}

TEST(GLESApiLayer, CheckErrorsWithoutContextTextAndWithoutErrors)
{
    ScriptedLayer scripted(kGLESDeviceLevelES30);
    LogCapture log;
    // With an empty error queue the check answers true and writes nothing.
    EXPECT_TRUE(scripted.layer.CheckErrors(nullptr, "File.cpp", 1));
    EXPECT_TRUE(log.Entries().empty());
    scripted.log.QueueErrors({GL_OUT_OF_MEMORY});
    EXPECT_FALSE(scripted.layer.CheckErrors(nullptr, "File.cpp", 2));
    ASSERT_EQ(log.Entries().size(), 1u);
    // Without a context text the message starts at the error's name, with no ": " left over in
    // front.
    EXPECT_EQ(log.Entries()[0].message, "GL_OUT_OF_MEMORY: Not enough memory left to execute command");
    EXPECT_EQ(log.CountLines("error count exceeds"), 0);

    // This layer has neither a log nor an Init behind it, so no GL function is loaded. The check
    // must answer true and not call through an unset pointer.
    GLESApiLayer empty;
    EXPECT_TRUE(empty.CheckErrors("nothing loaded", "File.cpp", 3));
}

// Mode 0 flushes, 1 finishes, and 2 stands for a value that asks for neither. The log is cleared
// between the steps so that each list holds one Submit alone.
TEST(GLESApiLayer, SubmitFlushesFinishesOrDoesNothing)
{
    ScriptedLayer scripted(kGLESDeviceLevelES30);
    scripted.layer.Submit(0);
    EXPECT_EQ(scripted.log.CommandNames(), std::vector<std::string>{"glFlush"});
    scripted.log.Clear();
    scripted.layer.Submit(1);
    EXPECT_EQ(scripted.log.CommandNames(), std::vector<std::string>{"glFinish"});
    scripted.log.Clear();
    scripted.layer.Submit(2);
    EXPECT_TRUE(scripted.log.Calls().empty());
}

// The label route is fixed when the translation tables are built from the caps. Changing a caps
// flag therefore has to be followed by Build before the layer is used again, as each of the three
// stages here does.
TEST(GLESApiLayer, LabelsGoThroughTheDebugLabelExtensionOrKHRDebug)
{
    ScriptedLayer scripted(kGLESDeviceLevelES30);
    GraphicsCaps& caps = scripted.caps.Caps();
    GLESTranslationTables& tables = scripted.layer.GetTranslationTables();

    tables.Build(caps, kGLESDeviceLevelES30);
    scripted.layer.SetObjectLabel(7, 5, "albedo");
    char buffer[16];
    GLsizei length = 0;
    scripted.layer.GetObjectLabel(7, 5, sizeof(buffer), &length, buffer);
    EXPECT_TRUE(scripted.log.Calls().empty()) << "no label support, no calls";

    caps.gles.hasDebugLabel = 1;
    tables.Build(caps, kGLESDeviceLevelES30);
    scripted.layer.SetObjectLabel(7, 5, "albedo");
    scripted.layer.SetObjectLabel(0, 9, "vertices");
    scripted.layer.GetObjectLabel(2, 3, sizeof(buffer), &length, buffer);
    ASSERT_EQ(scripted.log.Calls().size(), 3u);
    EXPECT_EQ(scripted.log.Calls()[0].name, "glLabelObjectEXT");
    // The first argument of SetObjectLabel is the layer's own kind index, translated by the
    // tables: 7 is a texture, 0 a buffer, 2 a program and 9 a framebuffer. The final 0 is the
    // length, which in EXT_debug_label means that the text ends at its null character.
    EXPECT_EQ(scripted.log.Calls()[0].arguments, (std::vector<int64_t>{GL_TEXTURE, 5, 0}));
    EXPECT_EQ(scripted.log.Calls()[0].text, "albedo");
    EXPECT_EQ(scripted.log.Calls()[1].arguments[0], GL_BUFFER_OBJECT_EXT);
    EXPECT_EQ(scripted.log.Calls()[2].name, "glGetObjectLabelEXT");
    EXPECT_EQ(scripted.log.Calls()[2].arguments, (std::vector<int64_t>{GL_PROGRAM_OBJECT_EXT, 3, 16}));

    scripted.log.Clear();
    // hasDebugLabel is still set, so this stage also shows that KHR_debug wins when both are
    // there.
    caps.gles.hasKHRDebug = 1;
    tables.Build(caps, kGLESDeviceLevelES30);
    scripted.layer.SetObjectLabel(0, 9, "vertices");
    scripted.layer.GetObjectLabel(9, 4, sizeof(buffer), &length, buffer);
    ASSERT_EQ(scripted.log.Calls().size(), 2u);
    EXPECT_EQ(scripted.log.Calls()[0].name, "glObjectLabel");
    // The two extensions differ in more than the function name: a buffer is GL_BUFFER here and
    // GL_BUFFER_OBJECT_EXT above, and a null-terminated text is marked by a negative length
    // instead of 0.
    EXPECT_EQ(scripted.log.Calls()[0].arguments, (std::vector<int64_t>{GL_BUFFER, 9, -1}));
    EXPECT_EQ(scripted.log.Calls()[1].name, "glGetObjectLabel");
    EXPECT_EQ(scripted.log.Calls()[1].arguments[0], GL_FRAMEBUFFER);
}

TEST(GLESApiLayer, DebugMarkersOnlyWithKHRDebug)
{
    ScriptedLayer scripted(kGLESDeviceLevelES30);
    scripted.layer.InsertDebugMarker("frame");
    EXPECT_TRUE(scripted.log.Calls().empty());
    // No Build follows this change, unlike for the labels: the marker call goes by the caps flag
    // itself.
    scripted.caps.Caps().gles.hasKHRDebug = 1;
    scripted.layer.InsertDebugMarker("frame");
    ASSERT_EQ(scripted.log.Calls().size(), 1u);
    EXPECT_EQ(scripted.log.Calls()[0].arguments,
              (std::vector<int64_t>{GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1}));
    EXPECT_EQ(scripted.log.Calls()[0].text, "frame");
}

// The invalid handle doubles as the "no context" answer, so it cannot be stored. A refused call
// leaves the earlier handle in place, and storing a handle does not by itself make the state cache
// valid.
TEST(GLESApiLayer, ContextHandleRefusesTheInvalidMarker)
{
    GLESApiLayer layer;
    EXPECT_EQ(layer.GetContextHandle(), kGLESInvalidContextHandle);
    EXPECT_TRUE(layer.SetContextHandle(0x1234));
    EXPECT_FALSE(layer.SetContextHandle(kGLESInvalidContextHandle));
    EXPECT_EQ(layer.GetContextHandle(), 0x1234u);
    EXPECT_FALSE(layer.IsStateCacheValid());
    // No context is current on this thread.
    EXPECT_EQ(GetCurrentGLESContextHandle(), kGLESInvalidContextHandle);
}

TEST(GLESApiLayer, InitSetsTheCurrentLayerAndTheTextureUnitTargets)
{
    GraphicsCapsScope caps;
    GLESApiLayer layer;
    GLCallLog log(layer);
    // The driver's answers must be scripted before Init runs, since Init already talks to the
    // driver.
    log.ScriptContext(3, 0, {});
    LogCapture console;
    EXPECT_EQ(layer.Init(kGLESDeviceLevelES30, &GLCallLog::Resolve), kGLESDeviceLevelES30);
    EXPECT_EQ(GLESApiLayer::GetCurrent(), &layer);
    EXPECT_EQ(caps.Caps().gles.level, 2);
    EXPECT_EQ(layer.GetTextureUnitTarget(0), GLenum(GL_TEXTURE_2D));
    // The first and the last unit are checked, so a fill that stops one short shows up.
    EXPECT_EQ(layer.GetTextureUnitTarget(kGLESMaxTextureUnits - 1), GLenum(GL_TEXTURE_2D));
    // No context was current: the layer still knows none.
    EXPECT_EQ(layer.GetContextHandle(), kGLESInvalidContextHandle);
    // The layer is a local variable, so the current pointer would dangle for later tests if it
    // were left set.
    GLESApiLayer::SetCurrent(nullptr);
}

TEST(GLESApiLayer, ElementArrayWorkaroundRebindsTheArrayBufferOnce)
{
    GraphicsCapsScope caps;
    // The flag is set before Init, because that is where glBindBuffer gets replaced by the
    // wrapper.
    caps.Caps().gles.rebindArrayBufferAfterElementArray = 1;
    GLESApiLayer layer;
    GLCallLog log(layer);
    log.ScriptContext(3, 0, {});
    LogCapture console;
    layer.Init(kGLESDeviceLevelES30, &GLCallLog::Resolve);
    // Init again, as a second device would: the wrapper is not wrapped twice.
    layer.Init(kGLESDeviceLevelES30, &GLCallLog::Resolve);
    // Drops the calls made by the two Inits, so that the count below covers the two binds alone.
    log.Clear();
    layer.gl.glBindBuffer(GL_ARRAY_BUFFER, 7);
    layer.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 3);
    const std::vector<GLCallLog::Call>& calls = log.Calls();
    // Two binds give three driver calls: array buffer 7, element buffer 3, then array buffer 7
    // again. A wrapper around the wrapper would repeat the rebind and make the list longer.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].arguments, (std::vector<int64_t>{GL_ARRAY_BUFFER, 7}));
    EXPECT_EQ(calls[1].arguments, (std::vector<int64_t>{GL_ELEMENT_ARRAY_BUFFER, 3}));
    EXPECT_EQ(calls[2].arguments, (std::vector<int64_t>{GL_ARRAY_BUFFER, 7}));
    GLESApiLayer::SetCurrent(nullptr);
}
