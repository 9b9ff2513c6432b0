#pragma once
// The managed classes of "ZelkoEngine.ZelkoWebRequestModule.dll" that the engine finds by name:
// the operation a sent request hands back, and the download and certificate handlers' methods
// that a script-side handler overrides. Each holds its native object's address in its first
// field. Main thread, except where a method says otherwise.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
namespace Networking
{
    // The engine creates it without a constructor when a request is sent; the native operation
    // it names is released by the base's finalizer.
    struct ZelkoWebRequestAsyncOperation : AsyncOperation
    {
        ZELKO_MANAGED_CLASS();
    };

    // The base of script-side download handlers: without an override it takes every byte and
    // reports no progress of its own.
    struct DownloadHandler : ManagedObject
    {
        void* m_Ptr;
        bool ReceiveData(ManagedArrayOf<uint8_t>* data, int32_t dataLength);
        void CompleteContent() {}
        float GetProgress() { return 0.0f; }
        void ReceiveContentLength(int32_t contentLength);
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(DownloadHandler, m_Ptr) == 16, "the native address is the first field");

    // The base of script-side certificate checks: ValidateCertificateNative (the shell's delivery
    // thread, attached) asks the overridable ValidateCertificate, which refuses by default.
    struct CertificateHandler : ManagedObject
    {
        void* m_Ptr;
        bool ValidateCertificate(ManagedArrayOf<uint8_t>*) { return false; }
        bool ValidateCertificateNative(ManagedArrayOf<uint8_t>* certificateData);
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(CertificateHandler, m_Ptr) == 16, "the native address is the first field");
}
}
