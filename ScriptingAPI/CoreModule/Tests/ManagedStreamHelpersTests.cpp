// The engine's calls into a managed stream: the order of their argument checks (a table over the
// three calls) and the answers they store at the result address, over a test stream of bytes.
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/ManagedStreamHelpers.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>

// Runs the three stream calls against a registered stream subclass that serves ten bytes. The
// parameterised test takes each row of a table, builds a stream with the row's abilities for each
// call, and compares the raised text with the row's. The second test leads one stream through
// read, seek, read and length, so its later expectations depend on the position the earlier steps
// left. The last test looks at the fields through which the engine's class table holds the same
// calls.
#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace StreamTests
{
    // Ten bytes 0..9 with a position; what it can do is set per test.
    struct ByteStream : System::IO::Stream
    {
        // Index of the next byte to serve. NewStream doesn't set it, so a new stream's start at 0
        // comes from the allocation.
        int64_t m_Position;
        bool m_CanRead;
        bool m_CanSeek;
        bool get_CanRead() { return m_CanRead; }
        bool get_CanSeek() { return m_CanSeek; }
        int64_t get_Length() { return 10; }
        // The offset applies to the buffer, not the stream. At position 7 a count of 8 copies 7, 8
        // and 9 and returns 3; at position 10 it returns 0.
        int32_t Read(ManagedArray* buffer, int32_t offset, int32_t count)
        {
            int32_t read = 0;
            for (; read < count && m_Position < 10; ++read)
                buffer->At<uint8_t>(offset + read) = uint8_t(m_Position++);
            return read;
        }
        // Origin 0 counts from the start, 1 from the current position and any other value from the
        // end. The result isn't clamped to 0..10.
        int64_t Seek(int64_t offset, int32_t origin)
        {
            m_Position = (origin == 0 ? 0 : origin == 1 ? m_Position : 10) + offset;
            return m_Position;
        }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(StreamTests::ByteStream, TEST_ASSEMBLY, "StreamTests", "ByteStream", System::IO::Stream)
    ZELKO_FIELD(m_Position, kManagedFieldPrivate)
    ZELKO_FIELD(m_CanRead, kManagedFieldPrivate)
    ZELKO_FIELD(m_CanSeek, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(get_CanRead, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanSeek, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_Length, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Read, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Seek, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using StreamTests::ByteStream;
using Z = ZelkoEngine::ManagedStreamHelpers;

ByteStream* NewStream(bool canRead, bool canSeek)
{
    auto* stream = static_cast<ByteStream*>(AllocateManagedObject(&ByteStream::s_ManagedClass));
    stream->m_CanRead = canRead;
    stream->m_CanSeek = canSeek;
    return stream;
}

ManagedArray* NewBytes(int32_t length) { return NewManagedArray(&ManagedCore::g_Byte, length); }

// The two abilities vary independently, so that a missing one can be tested alone and together
// with the other.
enum StreamKind
{
    kNoStream,
    kNeither,
    kSeekOnly,
    kReadOnly,
    kReadAndSeek
};

struct CheckCase
{
    // Becomes the test's name suffix, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    bool hasAddress;
    StreamKind stream;
    // The expected result of RaisedBy: the exception's text, or "returned" when the call raises
    // nothing.
    const char* raised;
};

// Rows with two faults fix the order of the checks. With neither address nor stream, the address
// must be the one reported; with neither ability, reading must be.
const CheckCase kCheckCases[] = {
    {"ZeroAddressBeforeNullStream", false, kNoStream, "ArgumentException: Return value address cannot be 0. (returnValueAddress)"},
    {"ZeroAddressBeforeTheStreamsAbilities", false, kNeither, "ArgumentException: Return value address cannot be 0. (returnValueAddress)"},
    {"NullStream", true, kNoStream, "ArgumentNullException: Value cannot be null. (stream)"},
    {"ReadingBeforeSeeking", true, kNeither, "ArgumentException: Stream was not readable. (stream)"},
    {"NotReadable", true, kSeekOnly, "ArgumentException: Stream was not readable. (stream)"},
    {"NotSeekable", true, kReadOnly, "ArgumentException: Stream was not seekable. (stream)"},
    {"Usable", true, kReadAndSeek, "returned"},
};

class ManagedStreamChecks : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(ManagedStreamChecks, EveryCallChecksInOrderAndStoresNothingWhenItRaises)
{
    const CheckCase& c = GetParam();
    typedef std::function<void(System::IO::Stream*, void*)> Call;
    // Wrapping the calls in one signature lets a single loop run them. Their other arguments are
    // valid, so a raised exception can be put down to the stream or the address.
    const std::pair<const char*, Call> calls[] = {
        {"read", [](System::IO::Stream* s, void* at) { Z::ManagedStreamRead(NewBytes(4), 0, 4, s, at); }},
        {"seek", [](System::IO::Stream* s, void* at) { Z::ManagedStreamSeek(3, 0, s, at); }},
        {"length", [](System::IO::Stream* s, void* at) { Z::ManagedStreamLength(s, at); }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        System::IO::Stream* stream = nullptr;
        // A new stream per call, so that the read can't move the position for the calls after it.
        // kReadOnly gives (true, false), kSeekOnly (false, true).
        if (c.stream != kNoStream)
            stream = NewStream(c.stream == kReadOnly || c.stream == kReadAndSeek, c.stream == kSeekOnly || c.stream == kReadAndSeek);
        // None of the calls would answer -1 here: the read gives 4, the seek 3 and the length 10.
        int64_t result = -1;
        EXPECT_EQ(RaisedBy([&] { call.second(stream, c.hasAddress ? &result : nullptr); }), c.raised);
        if (std::strcmp(c.raised, "returned") != 0)
        {
            EXPECT_EQ(result, -1) << "nothing is stored";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ManagedStreamHelpers, ManagedStreamChecks, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(ManagedStreamHelpers, StoreTheStreamsAnswersInTheirOwnWidth)
{
    ByteStream* stream = NewStream(true, true);
    ManagedArray* buffer = NewBytes(8);

    // The read's count is 32 bits wide: the bytes after it stay as they were.
    uint8_t result[8];
    std::memset(result, 0xEE, sizeof(result));
    // From position 0, stream bytes 0 to 3 land in buffer elements 2 to 5, which leaves the stream
    // at position 4.
    Z::ManagedStreamRead(buffer, 2, 4, stream, result);
    int32_t read = 0;
    std::memcpy(&read, result, sizeof(read));
    EXPECT_EQ(read, 4);
    EXPECT_EQ(result[4], 0xEE);
    EXPECT_EQ(buffer->At<uint8_t>(2), 0);
    EXPECT_EQ(buffer->At<uint8_t>(5), 3);

    int64_t position = 0;
    // Origin 2 is the end: 10 - 3 = 7, so three bytes remain for the next read although it asks
    // for eight.
    Z::ManagedStreamSeek(-3, 2, stream, &position);
    EXPECT_EQ(position, 7) << "from the end";
    Z::ManagedStreamRead(buffer, 0, 8, stream, result);
    std::memcpy(&read, result, sizeof(read));
    EXPECT_EQ(read, 3) << "a read stops at the stream's end";
    int64_t length = 0;
    Z::ManagedStreamLength(stream, &length);
    EXPECT_EQ(length, 10);

}

TEST(ManagedStreamHelpers, TheEngineFindsTheCallsByName)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    EXPECT_NE(classes.managedStreamHelpers_ManagedStreamRead, nullptr);
    EXPECT_NE(classes.managedStreamHelpers_ManagedStreamSeek, nullptr);
    EXPECT_NE(classes.managedStreamHelpers_ManagedStreamLength, nullptr);
}
}
