/*
 * Passes a body through or inflates it, depending on whether Begin made a zlib stream: a null
 * stream means pass-through to both Decode and Finish. Begin comes first and once, and its false
 * must end the transfer, since Decode would then hand out the coded bytes unchanged.
 */
#include "Platform/Shell/HttpContentDecoder.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <cstring>
#include <zlib.h>

namespace
{
bool Is(const char* coding, const char* name)
{
    return StrICmp(coding, name) == 0;
}
}

HttpContentDecoder::~HttpContentDecoder()
{
    if (m_Stream != nullptr)
    {
        inflateEnd(m_Stream);
        delete m_Stream;
    }
}

bool HttpContentDecoder::Begin(const char* coding)
{
    if (coding == nullptr || coding[0] == '\0' || Is(coding, "identity"))
        return true;
    const bool gzip = Is(coding, "gzip") || Is(coding, "x-gzip");
    m_Deflate = Is(coding, "deflate");
    if (!gzip && !m_Deflate)
        return false;
    m_Stream = new z_stream();
    memset(m_Stream, 0, sizeof(*m_Stream));
    // 15 window bits, +16 for the gzip wrapper.
    if (inflateInit2(m_Stream, gzip ? 15 + 16 : 15) != Z_OK)
    {
        delete m_Stream;
        m_Stream = nullptr;
        return false;
    }
    return true;
}

bool HttpContentDecoder::Decode(const uint8_t* data, size_t length, const Output& output)
{
    if (m_Stream == nullptr)
    {
        if (length > 0)
            output(data, length);
        return true;
    }
    if (length == 0)
        return true;
    // Bytes that arrive in a later call, after the coded stream has ended, are an error; an empty
    // call is not.
    if (m_Ended)
        return false;
    return Inflate(data, length, output);
}

bool HttpContentDecoder::Inflate(const uint8_t* data, size_t length, const Output& output)
{
    uint8_t piece[16 * 1024];
    m_Stream->next_in = const_cast<Bytef*>(data);
    m_Stream->avail_in = uInt(length);
    while (m_Stream->avail_in > 0 && !m_Ended)
    {
        m_Stream->next_out = piece;
        m_Stream->avail_out = sizeof(piece);
        const int result = inflate(m_Stream, Z_NO_FLUSH);
        // "deflate" without its zlib wrapper: start again raw, once, before any output.
        if (result == Z_DATA_ERROR && m_Deflate && !m_TriedRaw && !m_SawInput)
        {
            // The retry replays this call's data from its first byte, so it is ruled out once
            // earlier input was consumed. The flag limits the recursion to one level.
            m_TriedRaw = true;
            inflateEnd(m_Stream);
            memset(m_Stream, 0, sizeof(*m_Stream));
            // Negative window bits tell zlib to expect raw deflate data with no header or
            // checksum.
            if (inflateInit2(m_Stream, -15) != Z_OK)
                return false;
            return Inflate(data, length, output);
        }
        // Z_BUF_ERROR only says that no progress was possible, so it is no failure; without output
        // it ends the loop below.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return false;
        const size_t produced = sizeof(piece) - m_Stream->avail_out;
        if (produced > 0)
        {
            m_SawInput = true;
            output(piece, produced);
        }
        if (result == Z_STREAM_END)
            m_Ended = true;
        else if (result == Z_BUF_ERROR && produced == 0)
            break;
    }
    m_SawInput = true;
    return true;
}

bool HttpContentDecoder::Finish() const
{
    // A coded body without a single byte also counts as cut short, because its end was not seen.
    return m_Stream == nullptr || m_Ended;
}
