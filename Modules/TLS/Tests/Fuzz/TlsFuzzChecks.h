#pragma once
#include "Runtime/Interfaces/TLSInterface.h"
#include <vector>

// Walks the list to its end and exports every certificate twice (its length, then its bytes): a
// certificate the layer read must export whole and without an error, or the fuzz target stops.
inline void ExportEveryCertificate(const TlsInterface& tls, TlsCertificateListRef list)
{
    TlsErrorState walk = tls.CreateErrorState();
    for (size_t i = 0;; ++i)
    {
        const TlsCertificateRef certificate = tls.GetCertificate(list, i, &walk);
        if (certificate == TlsInvalidHandle)
            break;
        const size_t length = tls.ExportCertificateDer(certificate, nullptr, 0, &walk);
        std::vector<uint8_t> copy(length);
        if (tls.ExportCertificateDer(certificate, copy.data(), copy.size(), &walk) != length || walk.code != 0)
            __builtin_trap();
    }
}
