// Certificate lists: chains of the library's certificate nodes, built from DER and PEM, walked by
// index and exported as DER.
#include "Modules/TLS/TlsObjects.h"
#include "Runtime/Memory/MemoryManager.h"
#include <cstring>

namespace
{
// The range 9 to 13 covers tab, line feed, vertical tab, form feed and carriage return, so a text
// of blank lines counts as empty in AppendCertificatePem.
bool IsPemWhitespace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// An initialised list already has a head node with no data in it, so a non-null node alone does
// not prove that there is a certificate.
bool HoldsCertificate(const mbedtls_x509_crt* node)
{
    return node != nullptr && node->raw.p != nullptr && node->raw.len != 0;
}
}

namespace tls
{
// Works in two calls: a null buffer returns the size needed, and a second call with a buffer of
// that size copies the DER. A 0 comes only with an unusable record, a raised error or a node
// without data.
size_t ExportCertificateDer(TlsCertificateRef certificate, uint8_t* buffer, size_t bufferLength, TlsErrorState* state)
{
    if (!IsUsable(state))
        return 0;
    if (certificate == TlsInvalidHandle)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return 0;
    }
    const mbedtls_x509_crt* node = CertificateOf(certificate);
    if (buffer == nullptr)
        return node->raw.len;
    // Nothing is copied in part: a 1200-byte certificate and a 1000-byte buffer give
    // BufferOverflow and leave the buffer untouched.
    if (bufferLength < node->raw.len)
    {
        Raise(state, TlsErrorCode_BufferOverflow);
        return 0;
    }
    memcpy(buffer, node->raw.p, node->raw.len);
    return node->raw.len;
}

// The reference stands for the head node inside the list, not for a copy, so it must not be used
// after FreeCertificateList.
TlsCertificateListRef GetCertificateListRef(TlsCertificateList* list, TlsErrorState* state)
{
    if (!IsUsable(state))
        return TlsInvalidHandle;
    if (list == nullptr)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return TlsInvalidHandle;
    }
    return RefOf(&list->chain);
}

TlsCertificateRef GetCertificate(TlsCertificateListRef list, size_t index, TlsErrorState* state)
{
    if (!IsUsable(state))
        return TlsInvalidHandle;
    if (list == TlsInvalidHandle)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return TlsInvalidHandle;
    }
    const mbedtls_x509_crt* node = CertificateOf(list);
    // An index past the end stops at null. With two nodes, index 1 gives the second and index 2
    // gives TlsInvalidHandle without raising an error.
    for (size_t i = 0; i < index && node != nullptr; ++i)
        node = node->next;
    return HoldsCertificate(node) ? RefOf(node) : TlsInvalidHandle;
}

size_t CountCertificates(TlsCertificateListRef list)
{
    if (list == TlsInvalidHandle)
        return 0;
    size_t count = 0;
    const mbedtls_x509_crt* last = nullptr;
    for (const mbedtls_x509_crt* node = CertificateOf(list); node != nullptr; node = node->next)
    {
        ++count;
        last = node;
    }
    // Nodes are only added behind a filled head, so an empty last node means the lone head of a
    // new list: the loop counted 1, but the answer is 0.
    return HoldsCertificate(last) ? count : 0;
}

TlsCertificateList* CreateCertificateList(TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    TlsCertificateList* list = ZELKO_NEW_ALIGNED(TlsCertificateList, kMemSecure, 16);
    // The library's parse and free calls need an initialised node, and the first certificate
    // parsed fills this head instead of adding a node.
    mbedtls_x509_crt_init(&list->chain);
    return list;
}

TlsCertificateList* ParseCertificateListDer(const uint8_t* buffer, size_t length, TlsErrorState* state)
{
    if (buffer == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return nullptr;
    }
    TlsCertificateList* list = CreateCertificateList(state);
    if (list == nullptr)
        return nullptr;
    const int result = mbedtls_x509_crt_parse_der(&list->chain, buffer, length);
    if (result != 0)
    {
        // The half-made list is freed here, so the caller gets either a complete list to own or
        // null with an error.
        Raise(state, TlsErrorCode_InvalidFormat, LibraryCode(result));
        FreeCertificateList(list);
        return nullptr;
    }
    return list;
}

void AppendCertificateDer(TlsCertificateList* list, const uint8_t* buffer, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (list == nullptr || buffer == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return;
    }
    // The library copies the bytes, so the buffer can be reused at once, as AppendCertificatePem
    // does for each block.
    const int result = mbedtls_x509_crt_parse_der(&list->chain, buffer, length);
    if (result != 0)
        Raise(state, TlsErrorCode_InvalidFormat, LibraryCode(result));
}

void AppendCertificate(TlsCertificateList* list, TlsCertificateRef certificate, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (list == nullptr || certificate == TlsInvalidHandle)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return;
    }
    // The library appends a new node with its own copy, so the source node stays where it is even
    // when it belongs to this list.
    const mbedtls_x509_crt* node = CertificateOf(certificate);
    AppendCertificateDer(list, node->raw.p, node->raw.len, state);
}

// Adds each PEM block that parses and returns how many did. A bad block leaves its error in state
// but does not stop the scan, so a non-zero count can come together with an error.
size_t AppendCertificatePem(TlsCertificateList* list, const char* text, size_t length, TlsErrorState* state)
{
    if (list == nullptr)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return 0;
    }
    if (text == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode_InvalidArgument);
        return 0;
    }
    if (!IsUsable(state))
        return 0;
    // Base64 text is longer than the bytes it encodes, so a buffer as long as the whole text has
    // room for the DER of each block in turn.
    TlsWorkBuffer work(length);
    static const char kBeginMarker[] = "-----BEGIN ";
    const size_t markerLength = sizeof(kBeginMarker) - 1;
    size_t count = 0;
    for (size_t at = 0; at < length && text[at] != '\0'; ++at)
    {
        if (length - at < markerLength || memcmp(text + at, kBeginMarker, markerLength) != 0)
            continue;
        // Each block gets its own record, since an error kept from one block would make the calls
        // for the next ones return early.
        TlsErrorState local = CreateErrorState();
        const size_t derLength = PemToDer(work.Data(), work.Size(), text + at, length - at, &local);
        AppendCertificateDer(list, work.Data(), derLength, &local);
        if (!IsUsable(&local))
            *state = local;
        else
            ++count;
    }
    if (count != 0)
        return count;
    // With nothing added, blank text is accepted as an empty list, while any other character makes
    // the input InvalidFormat.
    for (size_t i = 0; i < length; ++i)
    {
        if (!IsPemWhitespace(text[i]))
        {
            Raise(state, TlsErrorCode_InvalidFormat);
            break;
        }
    }
    return 0;
}

void FreeCertificateList(TlsCertificateList* list)
{
    if (list == nullptr)
        return;
    // Frees the nodes chained behind the head and what the head holds; the head itself is part of
    // the list's memory and goes with it.
    mbedtls_x509_crt_free(&list->chain);
    ZELKO_DELETE(list, kMemSecure);
}
}
