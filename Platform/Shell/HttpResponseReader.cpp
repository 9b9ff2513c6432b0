/*
 * Turns response bytes into sink calls with a state machine that keeps its place between Feed
 * calls, so the input may be cut at any byte. In the line states TakeLine gathers text in m_Line
 * until a newline comes, and the parser for the current state gets the whole line; body bytes go
 * straight to the sink unbuffered. EndOfHeaders picks how the body is delimited. A failure makes
 * no sink call, so the caller must watch the results of Feed and FeedEnd.
 */
#include "Platform/Shell/HttpResponseReader.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <algorithm>
#include <cstring>

namespace
{
bool IsOptionalWhitespace(char c)
{
    return c == ' ' || c == '\t';
}

core::string Trimmed(const char* begin, const char* end)
{
    while (begin < end && IsOptionalWhitespace(*begin))
        ++begin;
    while (end > begin && IsOptionalWhitespace(end[-1]))
        --end;
    return core::string(begin, end);
}

// A decimal number of at most 18 digits (no sign, nothing else); false otherwise.
bool ParseDecimal(const core::string& text, int64_t& value)
{
    // Eighteen nines are still below 2^63, so the sum below cannot overflow.
    if (text.empty() || text.length() > 18)
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Contains the coding name as one element of a comma-separated list.
bool ListHasToken(const core::string& list, const char* token)
{
    // Elements are compared whole and without regard to case: in "gzip, Chunked" the second
    // element matches "chunked", while "xchunked" would not.
    const char* p = list.c_str();
    const size_t tokenLength = strlen(token);
    while (*p != '\0')
    {
        while (*p == ',' || IsOptionalWhitespace(*p))
            ++p;
        const char* start = p;
        while (*p != '\0' && *p != ',')
            ++p;
        const core::string element = Trimmed(start, p);
        if (element.length() == tokenLength && StrNICmp(element.c_str(), token, tokenLength) == 0)
            return true;
    }
    return false;
}
}

HttpResponseReader::HttpResponseReader(Sink& sink, bool headRequest)
    : m_Sink(sink), m_State(kStatusLine), m_HeadRequest(headRequest), m_Status(0), m_ContentLength(-1), m_Chunked(false),
      m_Remaining(0), m_HeaderBytes(0), m_HeaderCount(0)
{
}

bool HttpResponseReader::Fail()
{
    // This state is final: later Feed calls return false without reading their bytes.
    m_State = kFailed;
    m_Line.clear();
    return false;
}

bool HttpResponseReader::TakeLine(const uint8_t*& data, size_t& length, core::string& line, bool& failed)
{
    failed = false;
    const uint8_t* newline = static_cast<const uint8_t*>(memchr(data, '\n', length));
    const size_t take = newline != nullptr ? size_t(newline - data) + 1 : length;
    // The header block (status line and trailers included) is bounded as a whole; a chunk line by itself.
    const bool headerBlock = m_State == kStatusLine || m_State == kHeaders || m_State == kTrailers;
    // Header lines get what is left of the shared budget: after 65000 bytes, 536 remain. The min
    // keeps the unsigned subtraction from wrapping.
    const size_t bound = headerBlock ? kMaximumHeaderBlockBytes - std::min(m_HeaderBytes, kMaximumHeaderBlockBytes)
                                     : kMaximumHeaderBlockBytes;
    // Checked before the append and even without a newline, so an endless line cannot grow the
    // buffer past the bound.
    if (m_Line.length() + take > bound)
    {
        failed = true;
        return false;
    }
    m_Line.Append(reinterpret_cast<const char*>(data), take);
    data += take;
    length -= take;
    if (newline == nullptr)
        return false;
    if (headerBlock)
        m_HeaderBytes += m_Line.length();
    // A bare LF ends a line as CR LF does. For "ab\r\n" the length is 4, end starts at 3 and drops
    // to 2, leaving "ab".
    size_t end = m_Line.length() - 1;
    if (end > 0 && m_Line[end - 1] == '\r')
        --end;
    line = m_Line.Substr(0, end);
    m_Line.clear();
    return true;
}

bool HttpResponseReader::ParseStatusLine(const core::string& line)
{
    // "HTTP/1.x SSS reason"
    if (line.length() < 12 || strncmp(line.c_str(), "HTTP/1.", 7) != 0 || (line[7] != '0' && line[7] != '1') || line[8] != ' ')
        return false;
    int32_t status = 0;
    for (size_t i = 9; i < 12; ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return false;
        status = status * 10 + (line[i] - '0');
    }
    // "HTTP/1.1 200" with no reason passes at exactly 12 characters; a fourth digit, as in "2000",
    // is refused.
    if (status < 100 || (line.length() > 12 && line[12] != ' '))
        return false;
    // An interim response may have come before, so its framing and header count are forgotten.
    // m_HeaderBytes is not reset: all the header blocks of one reader share the 64 KiB.
    m_Status = status;
    m_HeaderCount = 0;
    m_ContentLength = -1;
    m_Chunked = false;
    // Interim responses are passed over: the final one follows.
    if (status >= 200)
        m_Sink.OnStatus(status, line.length() > 13 ? line.Substr(13) : core::string());
    return true;
}

bool HttpResponseReader::ParseHeaderLine(const core::string& line)
{
    // Folded continuation lines are obsolete and not accepted from a server.
    if (line.empty() || IsOptionalWhitespace(line[0]))
        return false;
    const char* text = line.c_str();
    const char* colon = strchr(text, ':');
    if (colon == nullptr || colon == text)
        return false;
    // Spaces, control characters and bytes from 0x7F up are refused in a name, so "Name : x" fails
    // on the space before the colon.
    for (const char* c = text; c < colon; ++c)
        if (static_cast<unsigned char>(*c) <= 0x20 || static_cast<unsigned char>(*c) >= 0x7F)
            return false;
    if (++m_HeaderCount > kMaximumHeaderCount)
        return false;
    const core::string name(text, colon);
    const core::string value = Trimmed(colon + 1, text + line.length());
    // Headers of an interim response are checked for form and counted, but they neither reach the
    // sink nor affect the framing of the final response.
    if (m_Status < 200)
        return true;
    if (StrICmp(name.c_str(), "Content-Length") == 0)
    {
        int64_t length = 0;
        // A repeated length must agree with the first, since two different ones would leave the
        // body's end in doubt: 5 and 5 pass, 5 and 6 fail.
        if (!ParseDecimal(value, length) || (m_ContentLength >= 0 && m_ContentLength != length))
            return false;
        m_ContentLength = length;
    }
    else if (StrICmp(name.c_str(), "Transfer-Encoding") == 0)
    {
        if (!ListHasToken(value, "chunked"))
            return false;
        m_Chunked = true;
    }
    m_Sink.OnHeader(name, value);
    return true;
}

bool HttpResponseReader::EndOfHeaders()
{
    // The same reader goes back to waiting for a status line, and the sink hears nothing of the
    // interim response.
    if (m_Status < 200)
    {
        m_State = kStatusLine;
        return true;
    }
    // The body is ruled out here, but a length the headers gave is still announced, as for HEAD,
    // where it describes the body a GET would have.
    const bool noBody = m_HeadRequest || m_Status == 204 || m_Status == 304;
    // A chunked body's length is the chunks', whatever a length header says.
    m_Sink.OnHeadersComplete(m_Chunked && !noBody ? -1 : m_ContentLength);
    // A zero length has to complete here: the fixed-body state is only left when a byte arrives,
    // and none may follow.
    if (noBody || (!m_Chunked && m_ContentLength == 0))
    {
        m_State = kComplete;
        m_Sink.OnComplete();
    }
    else if (m_Chunked)
        m_State = kChunkSize;
    else if (m_ContentLength > 0)
    {
        m_State = kFixedBody;
        m_Remaining = uint64_t(m_ContentLength);
    }
    else
        m_State = kBodyToEnd;
    return true;
}

bool HttpResponseReader::ParseChunkSize(const core::string& line)
{
    uint64_t size = 0;
    size_t digits = 0;
    const char* c = line.c_str();
    // Reads hex digits up to the first other character: "1a;x" gives 1, then 1 * 16 + 10 = 26, and
    // stops at the semicolon.
    for (; *c != '\0'; ++c, ++digits)
    {
        int value;
        if (*c >= '0' && *c <= '9')
            value = *c - '0';
        else if (*c >= 'a' && *c <= 'f')
            value = *c - 'a' + 10;
        else if (*c >= 'A' && *c <= 'F')
            value = *c - 'A' + 10;
        else
            break;
        // Sizes stay below 2^63.
        if (size > (uint64_t(INT64_MAX) >> 4))
            return false;
        // The check above lets through at most 2^59 - 1, so the result is at most (2^59 - 1) * 16
        // + 15 = 2^63 - 1.
        size = size * 16 + uint64_t(value);
    }
    // At least one digit is needed; a chunk extension after a semicolon or whitespace is ignored.
    if (digits == 0 || (*c != '\0' && *c != ';' && !IsOptionalWhitespace(*c)))
        return false;
    m_Remaining = size;
    // A chunk of size zero is the last one and has no data, so the trailers follow directly.
    m_State = size == 0 ? kTrailers : kChunkData;
    return true;
}

bool HttpResponseReader::Feed(const uint8_t* data, size_t length)
{
    if (m_State == kFailed)
        return false;
    while (length > 0 && m_State != kComplete)
    {
        switch (m_State)
        {
            case kFixedBody:
            case kChunkData:
            {
                // The minimum is taken in 64 bits, so a large remainder is not cut to size_t
                // first. The remainder is above zero in both states, so every pass consumes
                // something.
                const size_t take = size_t(std::min<uint64_t>(m_Remaining, length));
                m_Sink.OnBody(data, take);
                data += take;
                length -= take;
                m_Remaining -= take;
                if (m_Remaining == 0)
                {
                    if (m_State == kFixedBody)
                    {
                        // The state changes before the call, so a sink that asks IsComplete from
                        // OnComplete gets true.
                        m_State = kComplete;
                        m_Sink.OnComplete();
                    }
                    else
                        m_State = kChunkDataEnd;
                }
                break;
            }
            case kBodyToEnd:
                m_Sink.OnBody(data, length);
                length = 0;
                break;
            default:
            {
                core::string line;
                bool failed = false;
                if (!TakeLine(data, length, line, failed))
                {
                    if (failed)
                        return Fail();
                    // The partial line is now in m_Line and the input is used up, so the loop ends
                    // until the next Feed.
                    break;
                }
                bool ok = true;
                if (m_State == kStatusLine)
                {
                    ok = ParseStatusLine(line);
                    // Set whether or not the line was good; for a bad one Fail below replaces it.
                    m_State = kHeaders;
                }
                else if (m_State == kHeaders)
                    ok = line.empty() ? EndOfHeaders() : ParseHeaderLine(line);
                else if (m_State == kChunkSize)
                    ok = ParseChunkSize(line);
                else if (m_State == kChunkDataEnd)
                {
                    // Only the line break that closes a chunk's data may stand here; anything else
                    // means that the chunk size and the data disagree.
                    ok = line.empty();
                    m_State = kChunkSize;
                }
                else if (m_State == kTrailers && line.empty())
                {
                    // Trailer lines before this empty one are dropped without reaching the sink,
                    // though they count toward the header budget.
                    m_State = kComplete;
                    m_Sink.OnComplete();
                }
                if (!ok)
                    return Fail();
                break;
            }
        }
    }
    return true;
}

bool HttpResponseReader::FeedEnd()
{
    if (m_State == kComplete)
        return true;
    // With neither a length nor chunks, the close is the only mark of the body's end. In the other
    // unfinished states it means a cut response and fails.
    if (m_State == kBodyToEnd)
    {
        m_State = kComplete;
        m_Sink.OnComplete();
        return true;
    }
    return Fail();
}
