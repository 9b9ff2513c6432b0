// PEM armour and base64 bodies. Header lines inside the armour are not recognised: they are
// decoded as body and fail, so encrypted keys come as PKCS#8 blocks.
#include "Modules/TLS/TlsObjects.h"
#include <mbedtls/base64.h>
#include <cstring>

namespace
{
const char kBeginMarker[] = "-----BEGIN ";
const char kEndMarker[] = "-----END ";

bool IsPemWhitespace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The first occurrence of marker in text[0, length), stopping at a zero byte; null when absent.
const char* FindMarker(const char* text, size_t length, const char* marker)
{
    const size_t markerLength = strlen(marker);
    size_t end = 0;
    while (end < length && text[end] != '\0')
        ++end;
    if (end < markerLength)
        return nullptr;
    for (size_t i = 0; i + markerLength <= end; ++i)
        if (memcmp(text + i, marker, markerLength) == 0)
            return text + i;
    return nullptr;
}
}

namespace tls
{
size_t DecodeBase64(uint8_t* out, size_t outSize, const char* in, size_t inLength, TlsErrorState* state)
{
    if (inLength >= 1 && inLength <= 3)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return 0;
    }
    if (!IsUsable(state))
        return 0;
    size_t n = 0;
    while (n < inLength && in[n] != '\0')
        ++n;
    size_t written = 0;
    const int result = mbedtls_base64_decode(out, outSize, &written, reinterpret_cast<const unsigned char*>(in), n);
    if (result == 0)
        return written;
    const uint32_t code = result == MBEDTLS_ERR_BASE64_INVALID_CHARACTER ? TlsErrorCode_InvalidFormat
                          : result == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL ? TlsErrorCode_BufferOverflow
                                                                          : TlsErrorCode_InternalError;
    Raise(state, code, LibraryCode(result));
    return 0;
}

size_t PemToDer(uint8_t* out, size_t outSize, const char* text, size_t textLength, TlsErrorState* state)
{
    if (!IsUsable(state))
        return 0;
    const char* begin = text != nullptr ? FindMarker(text, textLength, kBeginMarker) : nullptr;
    const char* end = text != nullptr ? FindMarker(text, textLength, kEndMarker) : nullptr;
    if (begin == nullptr || end == nullptr || end < begin)
    {
        Raise(state, TlsErrorCode_InvalidFormat);
        return 0;
    }
    // The label runs to the first '-' before the end marker; the body starts after the dashes
    // and white space that follow it.
    const char* body = begin + strlen(kBeginMarker);
    while (body < end && *body != '-')
        ++body;
    while (body < end && (*body == '-' || IsPemWhitespace(*body)))
        ++body;
    if (body >= end)
    {
        Raise(state, TlsErrorCode_InvalidFormat);
        return 0;
    }
    return DecodeBase64(out, outSize, body, size_t(end - body), state);
}
}
