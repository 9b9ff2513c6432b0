#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// Reads one HTTP/1.1 response from the bytes of a connection as they arrive: the status line, the
// header block, then a body sized by Content-Length, sent in chunks, or running to the end of the
// connection. Interim 1xx responses are read and passed over. Everything the peer sizes is bounded:
// a line or the whole header block over 64 KiB, more than 256 headers, or a chunk size that does
// not fit 63 bits fail the response as a bad server response, and nothing more is read. Used by
// one connection on one thread at a time.
class HttpResponseReader
{
public:
    static constexpr size_t kMaximumHeaderBlockBytes = 64 * 1024;
    static constexpr size_t kMaximumHeaderCount = 256;
    // The URL-loading error of a response that breaks these rules.
    static constexpr int32_t kBadServerResponse = -1011;

    // What the reader finds, in this order: the status, each header, the end of the headers with
    // the announced length (-1 when none), body bytes, the end.
    class Sink
    {
    public:
        virtual ~Sink() {}
        virtual void OnStatus(int32_t status, const core::string& reason) = 0;
        virtual void OnHeader(const core::string& name, const core::string& value) = 0;
        virtual void OnHeadersComplete(int64_t contentLength) = 0;
        virtual void OnBody(const uint8_t* data, size_t length) = 0;
        virtual void OnComplete() = 0;
    };

    enum State
    {
        kStatusLine,
        kHeaders,
        kFixedBody,
        kChunkSize,
        kChunkData,
        kChunkDataEnd,
        kTrailers,
        kBodyToEnd,
        kComplete,
        kFailed,
    };

    // A response to HEAD has no body whatever its headers say.
    explicit HttpResponseReader(Sink& sink, bool headRequest = false);

    // Reads the bytes; false once the response failed (see Error). Bytes after the end of the
    // response are ignored.
    bool Feed(const uint8_t* data, size_t length);
    // The peer closed the connection: a body running to the end completes; anything else that
    // was not complete fails.
    bool FeedEnd();

    State GetState() const { return m_State; }
    bool IsComplete() const { return m_State == kComplete; }
    // kBadServerResponse after a failure, else 0.
    int32_t Error() const { return m_State == kFailed ? kBadServerResponse : 0; }
    int32_t Status() const { return m_Status; }

private:
    bool Fail();
    // Takes one line (without its CR LF) out of the buffered bytes; false while none is whole.
    bool TakeLine(const uint8_t*& data, size_t& length, core::string& line, bool& failed);
    bool ParseStatusLine(const core::string& line);
    bool ParseHeaderLine(const core::string& line);
    bool EndOfHeaders();
    bool ParseChunkSize(const core::string& line);

    Sink& m_Sink;
    State m_State;
    bool m_HeadRequest;
    int32_t m_Status;
    int64_t m_ContentLength;
    bool m_Chunked;
    uint64_t m_Remaining;
    size_t m_HeaderBytes;
    size_t m_HeaderCount;
    core::string m_Line;
};
