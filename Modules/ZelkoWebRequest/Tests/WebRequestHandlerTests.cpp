/*
 * Exercises the download, upload and certificate handlers directly, without sending a request. The
 * tests play the transport's part: they announce a length, feed pieces and complete the content,
 * or read and rewind an upload. Bodies are counting patterns, so a byte that lands in the wrong
 * place shows up as a wrong value. A new handler has one reference, which either the Reference
 * guard or the test itself gives back. Finished large downloads leave their block to later ones,
 * so buffers are not fully independent of each other.
 */
#include "Modules/ZelkoWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Fills the bytes with a count that starts at first and wraps after 255: in Bytes(300, 9) element
// 246 is 255 and element 247 is 0.
std::vector<uint8_t> Bytes(size_t length, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

// Releases a handler at the end of a test, whatever it asserted.
template<class Handler>
struct Reference
{
    // Takes over the reference from creation without adding one. The guard must not be copied, as
    // two guards would release the same reference twice.
    Handler* handler;
    ~Reference()
    {
        if (handler != nullptr)
            handler->Release();
    }
    Handler* operator->() const { return handler; }
};

TEST(DownloadHandlerBuffer, AnAnnouncedLengthIsAllocatedOnceAndMeasuresProgress)
{
    Reference<DownloadHandlerBuffer> buffer{DownloadHandlerBuffer::Create(SCRIPTING_NULL)};
    buffer->ReceiveContentLength(1000);
    EXPECT_EQ(buffer->GetCapacity(), 1000u);
    EXPECT_EQ(buffer->GetProgress(), 0.0f);
    // Kept to show that the block does not move: every piece has to land in the room made by the
    // announcement.
    const uint8_t* room = buffer->GetData();
    const std::vector<uint8_t> body = Bytes(1000);
    struct Step
    {
        size_t length;
        float progress;
    };
    size_t offset = 0;
    // The running totals of 300, 600 and 1000 bytes over the announced 1000 give the three
    // progress values.
    for (const Step step : {Step{300, 0.3f}, Step{300, 0.6f}, Step{400, 1.0f}})
    {
        EXPECT_EQ(buffer->ReceiveData(body.data() + offset, step.length), step.length);
        offset += step.length;
        EXPECT_EQ(buffer->GetData(), room);
        EXPECT_EQ(buffer->GetCapacity(), 1000u);
        EXPECT_FLOAT_EQ(buffer->GetProgress(), step.progress);
    }
    // Having received every announced byte does not finish the download; only CompleteContent
    // does.
    EXPECT_FALSE(buffer->IsDone());
    buffer->CompleteContent();
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_EQ(buffer->GetReceivedBytes(), 1000u);
    EXPECT_EQ(std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetDataLength()), body);
}

TEST(DownloadHandlerBuffer, WithoutALengthTheRoomDoublesAndProgressIsDataOverRoom)
{
    Reference<DownloadHandlerBuffer> buffer{DownloadHandlerBuffer::Create(SCRIPTING_NULL)};
    // No length and no room yet: progress is 0 and not the result of dividing zero by zero.
    EXPECT_EQ(buffer->GetProgress(), 0.0f);
    const std::vector<uint8_t> body = Bytes(150);
    buffer->ReceiveData(body.data(), 100);
    // Twice an empty room is still nothing, so the first piece gets exactly the 100 bytes it
    // needs.
    EXPECT_EQ(buffer->GetCapacity(), 100u);
    buffer->ReceiveData(body.data() + 100, 50);
    // 150 bytes are needed and twice the old room is 200, so doubling wins. Progress is then 150 /
    // 200.
    EXPECT_EQ(buffer->GetCapacity(), 200u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.75f);
    // A piece larger than the doubled room takes the room it needs.
    const std::vector<uint8_t> large = Bytes(1000);
    // 150 + 1000 bytes are needed while doubling gives only 400, so the room becomes exactly 1150.
    buffer->ReceiveData(large.data(), large.size());
    EXPECT_EQ(buffer->GetCapacity(), 1150u);
    EXPECT_EQ(buffer->GetDataLength(), 1150u);
    // The last old byte and the first new one show that the earlier data survived the move and
    // that the piece was joined on without a gap.
    EXPECT_EQ(buffer->GetData()[149], body[149]);
    EXPECT_EQ(buffer->GetData()[150], large[0]);
    // A later announcement never shrinks the room.
    buffer->ReceiveContentLength(10);
    EXPECT_EQ(buffer->GetCapacity(), 1150u);
    // A null pointer is accepted as long as the length is zero.
    EXPECT_EQ(buffer->ReceiveData(nullptr, 0), 0u);
}

TEST(DownloadHandlerBuffer, ThePeersLengthReservesAtMostTheCapAndTheBodyStillGrows)
{
    Reference<DownloadHandlerBuffer> buffer{DownloadHandlerBuffer::Create(SCRIPTING_NULL)};
    // 2^40 bytes. The number comes from the other side of the connection, so it may not decide
    // alone how much memory is reserved.
    const uint64_t announced = uint64_t(1) << 40;
    buffer->ReceiveContentLength(announced);
    EXPECT_EQ(buffer->GetCapacity(), DownloadHandlerBuffer::kMaxReservation);
    const std::vector<uint8_t> piece = Bytes(1u << 20, 7);
    // The comparison includes equality, so one more piece is sent after the cap is filled exactly,
    // and the buffer has to grow past its reservation.
    for (uint64_t received = 0; received <= DownloadHandlerBuffer::kMaxReservation; received += piece.size())
        buffer->ReceiveData(piece.data(), piece.size());
    EXPECT_EQ(buffer->GetDataLength(), DownloadHandlerBuffer::kMaxReservation + piece.size());
    EXPECT_GT(buffer->GetCapacity(), DownloadHandlerBuffer::kMaxReservation);
    // The first byte beyond the cap is the first byte of the extra piece, and the pattern starts
    // at 7.
    EXPECT_EQ(buffer->GetData()[DownloadHandlerBuffer::kMaxReservation], 7);
    // Progress is measured against what the peer announced, not the room.
    EXPECT_FLOAT_EQ(buffer->GetProgress(), float(double(buffer->GetDataLength()) / double(announced)));
}

TEST(DownloadHandlerBuffer, AFinishedLargeDownloadLeavesItsBlockToTheNextWithoutChangingItsRoom)
{
    // 2 MiB, large enough for the block to be kept for reuse, which the 1000 bytes of the small
    // download below are not.
    constexpr uint64_t kLarge = 2u << 20;
    const std::vector<uint8_t> body = Bytes(size_t(kLarge), 3);
    const uint8_t* block = nullptr;
    {
        Reference<DownloadHandlerBuffer> first{DownloadHandlerBuffer::Create(SCRIPTING_NULL)};
        first->ReceiveContentLength(kLarge);
        first->ReceiveData(body.data(), body.size());
        // Only the address is of use once this scope ends and the handler is released; it is
        // compared later and not read through.
        block = first->GetData();
    }
    EXPECT_GE(DownloadHandlerBuffer::GetRecycledCapacityForTests(), kLarge);

    // A small download never takes it; the next large one writes into the same block and still
    // reports the room its own length gives.
    Reference<DownloadHandlerBuffer> small{DownloadHandlerBuffer::Create(SCRIPTING_NULL)};
    small->ReceiveContentLength(1000);
    EXPECT_NE(small->GetData(), block);
    Reference<DownloadHandlerBuffer> second{DownloadHandlerBuffer::Create(SCRIPTING_NULL)};
    // One byte less than the block holds, so a capacity of kLarge - 1 proves that the handler
    // reports its own room and not the size of the block.
    second->ReceiveContentLength(kLarge - 1);
    EXPECT_EQ(second->GetData(), block);
    EXPECT_EQ(second->GetCapacity(), kLarge - 1);
    // Taking over a used block must not take over the previous download's length or progress.
    EXPECT_EQ(second->GetDataLength(), 0u);
    EXPECT_EQ(second->GetProgress(), 0.0f);
    second->ReceiveData(body.data(), 10);
    EXPECT_EQ(std::vector<uint8_t>(second->GetData(), second->GetData() + 10), std::vector<uint8_t>(body.begin(), body.begin() + 10));
    // While it is held, a third large download gets a block of its own.
    Reference<DownloadHandlerBuffer> third{DownloadHandlerBuffer::Create(SCRIPTING_NULL)};
    third->ReceiveContentLength(kLarge);
    EXPECT_NE(third->GetData(), block);
}

TEST(DownloadHandler, TheContentTypeComesFromTheResponseHeadersInAnyLetterCase)
{
    Reference<DownloadHandlerBuffer> buffer{DownloadHandlerBuffer::Create(SCRIPTING_NULL)};
    HeaderHelper none;
    none.Set("Content-Length", "3", true);
    buffer->OnHeadersReceived(none);
    // Headers without a Content-Type leave the type empty.
    EXPECT_STREQ(buffer->GetContentType().c_str(), "");
    HeaderHelper headers;
    headers.Set("content-type", "text/plain; charset=utf-8", true);
    buffer->OnHeadersReceived(headers);
    EXPECT_STREQ(buffer->GetContentType().c_str(), "text/plain; charset=utf-8");
    // The answers of a handler that overrides none of these: it starts without an error, is not
    // busy and needs no main thread to complete.
    EXPECT_EQ(buffer->OnStart(), kWebErrorOK);
    EXPECT_EQ(buffer->GetErrorCode(), kWebErrorOK);
    EXPECT_FALSE(buffer->IsBusy());
    EXPECT_FALSE(buffer->CompletesOnMainThread());
    // The whole body is here: nothing remains to wait for.
    const std::vector<uint8_t> body = Bytes(10);
    buffer->ReceiveData(body.data(), body.size());
    EXPECT_EQ(buffer->GetEstimatedTimeRemaining(), 0.0);
}

// A handler that reports its binding calls and its destruction, and can claim any body length.
class ObservedDownloadHandler : public DownloadHandlerBuffer
{
public:
    // The log is held by reference, so the string must be declared before the handler's guard and
    // outlive the handler, whose destructor still writes to it.
    explicit ObservedDownloadHandler(std::string& log) : m_Log(log) {}
    ~ObservedDownloadHandler() override { m_Log += "destroyed "; }
    void OnScriptingObjectReleased() override { m_Log += "released "; }
    void OnScriptingObjectSet() override { m_Log += "set "; }
    // Only the reported length changes, so a test can claim gigabytes without allocating them. A
    // claim of 0 means the real length.
    uint64_t GetDataLength() const override { return m_ClaimedLength != 0 ? m_ClaimedLength : DownloadHandlerBuffer::GetDataLength(); }
    uint64_t m_ClaimedLength = 0;

private:
    std::string& m_Log;
};

TEST(DownloadHandler, ABindingIsReplacedAndTheLastReleaseDestroys)
{
    std::string log;
    ObservedDownloadHandler* handler = ZELKO_NEW(ObservedDownloadHandler, kMemWebRequest)(log);
    // Any managed object can serve as the wrapper; a string is simply quick to make.
    ScriptingObjectPtr wrapper = reinterpret_cast<ScriptingObjectPtr>(CreateScriptingString("wrapper"));
    handler->SetScriptingObject(wrapper);
    EXPECT_EQ(handler->GetScriptingObject(), wrapper);
    // Binding the same object again is not skipped: the old binding is released and a new one set,
    // which gives the log its second and third words.
    handler->SetScriptingObject(wrapper);
    EXPECT_EQ(log, "set released set ");
    handler->Retain();
    EXPECT_EQ(handler->GetReferenceCount(), 2);
    handler->Release();
    EXPECT_EQ(log, "set released set ");
    // The base destructor gives the handle back after the derived part is gone.
    handler->Release();
    // No second "released" follows, because a virtual call made from a base destructor no longer
    // reaches the derived override.
    EXPECT_EQ(log, "set released set destroyed ");
}

TEST(DownloadHandler, TheBodyReachesManagedCodeAsACopyOrAnException)
{
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(InternalGetByteArray(nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(exception)), "NullReferenceException");
    EXPECT_STREQ(GetScriptingExceptionMessage(exception).c_str(), "DownloadHandler has already been destroyed");

    std::string log;
    Reference<ObservedDownloadHandler> handler{ZELKO_NEW(ObservedDownloadHandler, kMemWebRequest)(log)};
    // Cleared so that the null check below speaks for the coming call and not for the earlier one.
    exception = nullptr;
    ScriptingArrayPtr empty = InternalGetByteArray(handler.handler, &exception);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(empty), 0);
    EXPECT_EQ(exception, nullptr);

    // 300 bytes make the pattern wrap, so a copy shortened to 8 bits of length would not match
    // either.
    const std::vector<uint8_t> body = Bytes(300, 9);
    handler->ReceiveData(body.data(), body.size());
    ScriptingArrayPtr copy = InternalGetByteArray(handler.handler, &exception);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(copy), 300);
    const uint8_t* elements = static_cast<const uint8_t*>(GetScriptingArrayElementPtr(copy, 0, 1));
    EXPECT_EQ(std::vector<uint8_t>(elements, elements + 300), body);
    EXPECT_EQ(exception, nullptr);

    // 2^31 bytes would wrap to a negative count; 2^32 + 300 to a short copy.
    for (const uint64_t claimed : {uint64_t(1) << 31, (uint64_t(1) << 32) + 300})
    {
        handler->m_ClaimedLength = claimed;
        exception = nullptr;
        EXPECT_EQ(InternalGetByteArray(handler.handler, &exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(exception)), "OverflowException");
    }
}

TEST(UploadHandlerRaw, ReadsPeeksAdvancesAndRewindsOverItsOwnCopy)
{
    std::vector<uint8_t> source = Bytes(10, 1);
    Reference<UploadHandlerRaw> upload{UploadHandlerRaw::Create(SCRIPTING_NULL, source.data(), source.size())};
    // Overwrites the caller's bytes, so the values read below can only come from the handler's own
    // copy.
    source.assign(10, 0);
    uint8_t read[16] = {};
    // The arguments are the size of an element and the number of elements, and the answer is in
    // bytes: 4 * 1.
    EXPECT_EQ(upload->Read(read, 4, 1), 4u);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[3], 4);
    EXPECT_EQ(upload->GetRemaining(), 6u);
    EXPECT_EQ(upload->GetPosition(), 4u);
    EXPECT_FLOAT_EQ(upload->GetProgress(), 0.4f);
    upload->Rewind();
    EXPECT_EQ(upload->Read(read, 1, 1), 1u);
    EXPECT_EQ(read[0], 1);
    upload->Rewind();

    // The length goes in as the most the caller wants and comes out as what there is: 1024 becomes
    // 10.
    uint64_t length = 1024;
    const uint8_t* peeked = upload->PeekData(length);
    EXPECT_EQ(length, 10u);
    // Peeking gives a pointer into the handler's own data and leaves the position alone; Advance
    // is what consumes the bytes.
    ASSERT_EQ(peeked, upload->GetData());
    EXPECT_EQ(peeked[9], 10);
    EXPECT_EQ(upload->GetPosition(), 0u);
    upload->Advance(8);
    length = 1;
    EXPECT_EQ(upload->PeekData(length), upload->GetData() + 8);
    // Two bytes are left after the advance, but the caller wanted one, so the length stays 1.
    EXPECT_EQ(length, 1u);
    // A read of more than is left gives what is left, an overflowing size included.
    EXPECT_EQ(upload->Read(read, uint64_t(1) << 33, uint64_t(1) << 33), 2u);
    EXPECT_EQ(read[1], 10);
    EXPECT_EQ(upload->Read(read, 4, 4), 0u);
    // Advance has no bound; the end is the end from then on.
    upload->Advance(100);
    // The position is now past the ten bytes, where an unsigned length minus position would wrap
    // to a huge number instead of giving 0.
    EXPECT_EQ(upload->GetRemaining(), 0u);
    length = 5;
    EXPECT_EQ(upload->PeekData(length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(upload->Read(read, 1, 1), 0u);
}

TEST(UploadHandlerRaw, AnEmptyPayloadHasNoDataIsCompleteAndAnswersAllOnesToARead)
{
    for (const bool nullBytes : {true, false})
    {
        SCOPED_TRACE(nullBytes);
        const uint8_t byte = 5;
        // The length decides, not the pointer: a valid address with a length of 0 is as empty as
        // null.
        Reference<UploadHandlerRaw> upload{UploadHandlerRaw::Create(SCRIPTING_NULL, nullBytes ? nullptr : &byte, 0)};
        EXPECT_EQ(upload->GetData(), nullptr);
        EXPECT_EQ(upload->GetProgress(), 1.0f);
        EXPECT_EQ(upload->GetRemaining(), 0u);
        uint8_t read[4] = {};
        // An empty payload answers all ones, while a payload that was read to its end answers 0,
        // so a caller has to tell the two apart.
        EXPECT_EQ(upload->Read(read, 1, 4), 0xFFFFFFFFu);
        uint64_t length = 1024;
        EXPECT_EQ(upload->PeekData(length), nullptr);
        EXPECT_EQ(length, 0u);
    }
}

TEST(UploadHandler, TheContentTypeIsReplacedAndTheLastReleaseDestroys)
{
    const uint8_t bytes[] = {1, 2};
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(SCRIPTING_NULL, bytes, 2);
    EXPECT_STREQ(upload->GetContentType().c_str(), "");
    upload->SetContentType("application/json");
    // A second type replaces the first and is not appended to it.
    upload->SetContentType("text/plain");
    EXPECT_STREQ(upload->GetContentType().c_str(), "text/plain");
    upload->Retain();
    upload->Release();
    EXPECT_EQ(upload->GetReferenceCount(), 1);
    // Gives back the last reference, so the pointer must not be used after this.
    upload->Release();
}

class CountingCertificateHandler : public CertificateHandler
{
public:
    // The counter lives in the test and is held by reference, so it can still be read after the
    // handler is gone.
    explicit CountingCertificateHandler(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountingCertificateHandler() override { ++m_Destroyed; }
    int32_t ValidateCertificate(uint64_t) override { return 1; }

private:
    int& m_Destroyed;
};

TEST(CertificateHandler, TheLastReleaseDestroys)
{
    int destroyed = 0;
    CertificateHandler* handler = ZELKO_NEW(CountingCertificateHandler, kMemWebRequest)(destroyed);
    handler->Retain();
    handler->Release();
    // Retain and Release cancel out, so the reference from creation still keeps the handler alive
    // for the next call.
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(handler->ValidateCertificate(0), 1);
    handler->Release();
    EXPECT_EQ(destroyed, 1);
}
}
