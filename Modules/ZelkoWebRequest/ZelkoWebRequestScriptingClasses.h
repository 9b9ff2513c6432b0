#pragma once
// Managed classes and methods of the web request module ("ZelkoEngine.ZelkoWebRequestModule.dll"): certificate checks,
// download handlers, the request operation and redirects.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

#define ZELKO_WEB_REQUEST_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(certificateHandler_ValidateCertificateNative, MethodLogged, "ZelkoEngine.Networking", "CertificateHandler", "ValidateCertificateNative") \
    ENTRY(downloadHandler_ReceiveData, MethodQuiet, "ZelkoEngine.Networking", "DownloadHandler", "ReceiveData") \
    ENTRY(downloadHandler_GetProgress, MethodQuiet, "ZelkoEngine.Networking", "DownloadHandler", "GetProgress") \
    ENTRY(downloadHandler_CompleteContent, MethodQuiet, "ZelkoEngine.Networking", "DownloadHandler", "CompleteContent") \
    ENTRY(downloadHandler_ReceiveContentLength, MethodQuiet, "ZelkoEngine.Networking", "DownloadHandler", "ReceiveContentLength") \
    ENTRY(zelkoWebRequestAsyncOperation, ClassQuiet, "ZelkoEngine.Networking", "ZelkoWebRequestAsyncOperation", nullptr) \
    ENTRY(webRequestUtils_RedirectTo, MethodLogged, "ZelkoEngineInternal", "WebRequestUtils", "RedirectTo")

ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(ZelkoWebRequestScriptingClasses, ZELKO_WEB_REQUEST_SCRIPTING_CLASSES)
