#include "ScriptingAPI/ZelkoWebRequestModule/ZelkoWebRequestModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include <cstring>

#define WEB_REQUEST_MODULE "ZelkoEngine.ZelkoWebRequestModule.dll"

using namespace ZelkoEngine::Networking;

namespace
{
const ManagedMethod* FindOwnMethod(const ManagedClass& klass, const char* name)
{
    for (const ManagedMethod& method : klass.methods)
        if (std::strcmp(method.name, name) == 0)
            return &method;
    return nullptr;
}
}

bool DownloadHandler::ReceiveData(ManagedArrayOf<uint8_t>*, int32_t)
{
    return true;
}

void DownloadHandler::ReceiveContentLength(int32_t)
{
}

bool CertificateHandler::ValidateCertificateNative(ManagedArrayOf<uint8_t>* certificateData)
{
    // Through the class record's table, so a deriving handler's check runs.
    static const ManagedMethod* const validate = FindOwnMethod(s_ManagedClass, "ValidateCertificate");
    return CallManagedVirtual<bool>(this, validate, certificateData);
}

ZELKO_BEGIN_MANAGED_CLASS(ZelkoWebRequestAsyncOperation, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "ZelkoWebRequestAsyncOperation", ZelkoEngine::AsyncOperation)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DownloadHandler, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "DownloadHandler", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Ptr, kManagedFieldFamily)
    ZELKO_VIRTUAL_METHOD(ReceiveData, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(CompleteContent, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(GetProgress, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(ReceiveContentLength, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CertificateHandler, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "CertificateHandler", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Ptr, kManagedFieldFamily)
    ZELKO_VIRTUAL_METHOD(ValidateCertificate, kManagedMethodFamily)
    ZELKO_METHOD(ValidateCertificateNative, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
