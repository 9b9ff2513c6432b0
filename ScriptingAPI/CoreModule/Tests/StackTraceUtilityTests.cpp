// The stack-trace text the engine's log asks the managed side for: frame lines, the combined
// trace of an exception chain, and the clean-up of raw trace text.
#include "Runtime/Export/Tests/RaisedException.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/StackTraceUtility.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace Z = ZelkoEngine;
namespace D = System::Diagnostics;

namespace StackTraceTests
{
    struct Thrower : ManagedObject
    {
        // Must not be inlined: the stack walk can name this method only if it has a frame of its
        // own.
        __attribute__((noinline)) static void Fail(int32_t, ManagedString*) { RaiseManagedExceptionByName("System", "InvalidOperationException", "inner trouble"); }
        ZELKO_MANAGED_CLASS();
    };
}

// Scripts reach a method through its registered address; a direct call with constant arguments
// would let an optimising compiler call a specialised copy whose frames belong to no method.
static void (*volatile s_CallFail)(int32_t, ManagedString*) = &StackTraceTests::Thrower::Fail;

// The traces show the namespace and class name given here, "Game.Levels" and "Thrower", and not
// the C++ names.
ZELKO_BEGIN_MANAGED_CLASS(StackTraceTests::Thrower, "Assembly-CSharp.dll", "Game.Levels", "Thrower", ManagedObject)
    ZELKO_METHOD(Fail, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
ManagedString* Text(const char* text) { return NewManagedString(text, std::strlen(text)); }
// A missing string turns into visible text, so a comparison fails with a readable difference
// instead of following a null pointer.
std::string Utf8(ManagedString* text) { return text != nullptr ? std::string(ScriptingStringToUtf8(text).c_str()) : "<null>"; }

// A trace of hand-made frames: the thrower's method, a frame without a method, then the method
// again with a file.
D::StackTrace* MadeTrace(ManagedString* fileOfLast)
{
    // The registered method record, from which the method object of the first and last frames is
    // made.
    const ManagedMethod* fail = FindManagedMethod(&StackTraceTests::Thrower::s_ManagedClass, "Fail");
    auto* trace = static_cast<D::StackTrace*>(AllocateManagedObject(&D::StackTrace::s_ManagedClass));
    trace->m_Frames = static_cast<ManagedArrayOf<D::StackFrame*>*>(NewManagedArray(&D::StackFrame::s_ManagedClass, 3));
    for (int32_t i = 0; i < 3; ++i)
    {
        auto* frame = static_cast<D::StackFrame*>(AllocateManagedObject(&D::StackFrame::s_ManagedClass));
        // The middle frame has no method and must produce no line, which is why three frames give
        // two lines in the expected texts.
        frame->m_Method = i == 1 ? nullptr : GetManagedMethodInfo(fail);
        frame->m_FileName = i == 2 ? fileOfLast : nullptr;
        // Every frame gets a line number, but it may appear only where there is also a file name,
        // so the first frame's 42 must stay out of the text.
        frame->m_LineNumber = 42;
        trace->m_Frames->At<D::StackFrame*>(i) = frame;
    }
    return trace;
}

class StackTraceText : public ::testing::Test
{
protected:
    // The folder mixes backslashes with a closing slash, while the traces use backslashes
    // throughout. Shortening therefore works only if both separators are treated as equal.
    void SetUp() override { Z::StackTraceUtility::SetProjectFolder(Text("C:\\Work\\Game/")); }
    // The project folder is static state, so it is replaced after each test to keep this one from
    // affecting later traces.
    void TearDown() override { Z::StackTraceUtility::SetProjectFolder(Text("")); }
};

TEST_F(StackTraceText, FrameLinesNameTypeMethodAndParametersAndShortenProjectFiles)
{
    struct Case
    {
        const char* file;
        const char* expected;
    };
    // A file inside the project folder loses the folder but keeps its backslashes, and a file
    // elsewhere keeps its whole path. Each line ends with a newline, the last one too.
    const Case cases[] = {
        {nullptr, "Game.Levels.Thrower:Fail(Int32, String)\nGame.Levels.Thrower:Fail(Int32, String)\n"},
        {"C:\\Work\\Game\\Assets\\Level.cs",
         "Game.Levels.Thrower:Fail(Int32, String)\nGame.Levels.Thrower:Fail(Int32, String) (at Assets\\Level.cs:42)\n"},
        {"/elsewhere/Level.cs", "Game.Levels.Thrower:Fail(Int32, String)\nGame.Levels.Thrower:Fail(Int32, String) (at /elsewhere/Level.cs:42)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(Z::StackTraceUtility::FormatStackTrace(MadeTrace(c.file != nullptr ? Text(c.file) : nullptr))), c.expected)
            << (c.file != nullptr ? c.file : "no file");
}

TEST_F(StackTraceText, AChainOfTwoEndsWithTheInnerLineAndRethrowsBetweenTheTraces)
{
    System::Exception* inner = nullptr;
    try
    {
        // Really throws, so that the inner exception carries a captured stack with Fail in it.
        s_CallFail(1, nullptr);
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        inner = static_cast<System::Exception*>(thrown.GetException());
    }
    ASSERT_NE(inner, nullptr);
    // The message is only spaces, so the rethrow line must end right after the class name, without
    // a colon.
    auto* outer = static_cast<System::Exception*>(CreateManagedException(&System::ArgumentException::s_ManagedClass, "   "));
    outer->m_InnerException = inner;
    // The outer exception is never thrown and has no captured stack, so its trace text is set by
    // hand.
    outer->m_StackTraceString = Text("Game.Levels.Loader:Load()");

    ManagedString* message = nullptr;
    ManagedString* trace = nullptr;
    Z::StackTraceUtility::ExtractStringFromExceptionInternal(outer, &message, &trace);
    // The message comes from the innermost exception, though the call was given the outer one.
    EXPECT_EQ(Utf8(message), "InvalidOperationException: inner trouble");
    const std::string text = Utf8(trace);
    // Here parameter types carry their namespace and have no space after the comma, unlike the
    // "Int32, String" that FormatStackTrace writes.
    const size_t innerAt = text.find("Game.Levels.Thrower:Fail(System.Int32,System.String)");
    const size_t rethrowAt = text.find("Rethrow as ArgumentException\n");
    const size_t outerAt = text.find("Game.Levels.Loader:Load()");
    ASSERT_NE(innerAt, std::string::npos) << text;
    ASSERT_NE(rethrowAt, std::string::npos) << "a blank message leaves only the class name: " << text;
    // The traces run from the inside out: the inner frames, the rethrow line, then the outer
    // frames.
    EXPECT_LT(innerAt, rethrowAt) << text;
    EXPECT_LT(rethrowAt, outerAt) << text;

    // Null and an object that is no exception are refused alike. Finding the name at position 0
    // also rules out ArgumentNullException, whose text differs after "Argument".
    EXPECT_EQ(RaisedBy([] { Z::StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, nullptr, nullptr); }).find("ArgumentException"), 0u);
    EXPECT_EQ(RaisedBy([] { Z::StackTraceUtility::ExtractStringFromExceptionInternal(Text("no"), nullptr, nullptr); }).find("ArgumentException"),
              0u);
    // This one expects a string, so any other managed object fails the cast.
    EXPECT_EQ(RaisedBy([] { Z::StackTraceUtility::IsSystemStacktraceType(AllocateManagedObject(&StackTraceTests::Thrower::s_ManagedClass)); })
                  .find("InvalidCastException"),
              0u);
}

TEST_F(StackTraceText, RawTracesAreCleanedUpLineByLine)
{
    struct Case
    {
        const char* name;
        const char* raw; // null for a null text
        bool strip;
        const char* expected;
    };
    // In the prefix case the leading "at", the bracketed offset and the project folder go, "in:"
    // becomes "(at ...)", and the path's backslashes turn into slashes, unlike in
    // FormatStackTrace. With strip on, the stop marker ends the output, so Game.C:D() is lost;
    // with strip off, the marker stays as an ordinary line. The short odd lines hold little more
    // than a marker, and must come through trimmed but otherwise whole.
    const Case cases[] = {
        {"null", nullptr, false, ""},
        {"blank lines", "\n   \n\t\n", true, ""},
        {"prefix, offset and a file part",
         "  at Game.Player:Jump () [0x0001c] in: C:\\Work\\Game\\Assets\\Player.cs:12\n",
         false, "Game.Player:Jump () (at Assets/Player.cs:12)\n"},
        {"no file", "Game.Player:Jump() in: <filename unknown>:0", false, "Game.Player:Jump()\n"},
        {"stop marker with strip", "Game.A:B()\n--- End of managed stack ---\nGame.C:D()\n", true, "Game.A:B()\n"},
        {"stop marker without strip", "Game.A:B()\n--- End of managed stack ---\n", false, "Game.A:B()\n--- End of managed stack ---\n"},
        {"engine frames: two in a row dropped, the last cut before its file",
         "ZelkoEngine.Debug:Log(Object)\nZelkoEngine.Logger:Log(Object) (at Logger.cs:3)\nGame.A:B()\n", true,
         "ZelkoEngine.Logger:Log(Object)\nGame.A:B()\n"},
        {"wrappers, unmanaged frames and bracketed lines", "(wrapper managed-to-native) X:Y()\nin (unmanaged) 0x1\n[Game]\nGame.A:B()", true,
         "Game.A:B()\n"},
        {"short odd lines", "at\n in:\n [0x\nat ", false, "at\nin:\n[0x\nat\n"},
    };
    // The case name is added to a failure because the multi-line texts are hard to tell apart.
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(Z::StackTraceUtility::PostprocessStacktrace(c.raw != nullptr ? Text(c.raw) : nullptr, c.strip)), c.expected) << c.name;
}

TEST(StackTraceCapture, TheCurrentStackAndAnExceptionsFramesNameRegisteredMethods)
{
    try
    {
        s_CallFail(0, nullptr);
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        auto* trace = static_cast<D::StackTrace*>(AllocateManagedObject(&D::StackTrace::s_ManagedClass));
        trace->Ctor(static_cast<System::Exception*>(thrown.GetException()), true);
        // Stops the test if there are no frames, since the next lines use frame 0.
        ASSERT_GE(trace->get_FrameCount(), 1);
        // The first GetMethod gives the frame's method object, the second the registered record
        // behind it. Frame 0 must be Fail itself, not the runtime function that raised for it.
        EXPECT_EQ(trace->GetFrame(0)->GetMethod()->GetMethod(), FindManagedMethod(&StackTraceTests::Thrower::s_ManagedClass, "Fail"));
        EXPECT_EQ(trace->GetFrame(0)->GetFileName(), nullptr);
        // An index equal to the frame count is one past the end and gives null instead of raising.
        EXPECT_EQ(trace->GetFrame(trace->get_FrameCount()), nullptr);
    }
    EXPECT_EQ(RaisedBy([] {
                  auto* trace = static_cast<D::StackTrace*>(AllocateManagedObject(&D::StackTrace::s_ManagedClass));
                  // The cast picks the constructor that takes an exception, which must refuse
                  // null.
                  trace->Ctor(static_cast<System::Exception*>(nullptr), true);
              }).find("ArgumentNullException"),
              0u);
}
}
