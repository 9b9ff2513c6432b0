#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

struct z_stream_s;

// Undoes a response's content coding as the body arrives: "gzip" (or "x-gzip") and "deflate"
// (zlib-wrapped, or raw as some servers send it) through zlib, "identity" or none as it is. The
// decoded bytes go out in pieces of at most 16 KiB, so a small body that expands a great deal
// never sits whole in memory. One transfer on one thread uses it.
class HttpContentDecoder
{
public:
    typedef std::function<void(const uint8_t*, size_t)> Output;

    HttpContentDecoder() = default;
    ~HttpContentDecoder();
    HttpContentDecoder(const HttpContentDecoder&) = delete;
    HttpContentDecoder& operator=(const HttpContentDecoder&) = delete;

    // False for a coding it does not know (the connection's -1016).
    bool Begin(const char* coding);
    // False when the bytes are not of the coding.
    bool Decode(const uint8_t* data, size_t length, const Output& output);
    // False when the coded stream ended early.
    bool Finish() const;

private:
    bool Inflate(const uint8_t* data, size_t length, const Output& output);

    z_stream_s* m_Stream = nullptr;
    bool m_Deflate = false;
    bool m_TriedRaw = false;
    bool m_Ended = false;
    bool m_SawInput = false;
};
