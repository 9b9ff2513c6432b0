/*
 * Drops one reference; acquire-release ordering makes other holders' earlier writes visible before
 * the last Release deletes the handler.
 */
#include "Modules/ZelkoWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Runtime/Memory/MemoryManager.h"

void CertificateHandler::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        CertificateHandler* self = this;
        ZELKO_DELETE(self, kMemWebRequest);
    }
}
