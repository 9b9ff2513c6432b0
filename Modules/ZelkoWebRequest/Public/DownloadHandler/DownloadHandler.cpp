/*
 * Supplies the behaviour download handlers share: noting the start time, picking up the content
 * type, estimating the time left and copying the body into a managed array. The estimate measures
 * from the time OnStart stored, so OnStart has to run first.
 */
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include <algorithm>
#include <cstring>
#include <limits>

DownloadHandler::DownloadHandler()
    : m_ContentType(kMemWebRequest)
{
}

ZelkoWebRequestError DownloadHandler::OnStart()
{
    m_StartTime = GetTimeSinceStartup();
    return kWebErrorOK;
}

void DownloadHandler::OnHeadersReceived(const HeaderHelper& headers)
{
    // Without this header the content type keeps its earlier value.
    if (const core::string* contentType = GetHeaderValue(headers, "Content-Type"))
        m_ContentType = *contentType;
}

double DownloadHandler::GetEstimatedTimeRemaining() const
{
    // The counts are taken as 32-bit signed numbers, as the estimate always has been.
    const int32_t received = int32_t(m_ReceivedBytes);
    const int32_t length = int32_t(GetDataLength());
    // With a length of 400, 100 received and 2 seconds gone, 300 are left at 50 a second, which
    // gives 6 seconds.
    const double remaining = std::max(0.0, double(length) - double(received));
    // The floor of a tenth of a second keeps a query made right after OnStart from dividing by no
    // elapsed time.
    const double elapsed = std::max(GetTimeSinceStartup() - m_StartTime, 0.1);
    return remaining / (double(received) / elapsed);
}

ScriptingArrayPtr InternalGetByteArray(const DownloadHandler* handler, ScriptingExceptionPtr* exception)
{
    if (handler == nullptr)
    {
        *exception = CreateNullReferenceException("DownloadHandler has already been destroyed");
        return nullptr;
    }
    const uint64_t length = handler->GetDataLength();
    // A managed array counts its elements in 32 bits; a longer body is never cut to fit.
    if (length > uint64_t(std::numeric_limits<int32_t>::max()))
    {
        *exception = CreateScriptingExceptionFromName("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
        return nullptr;
    }
    ScriptingClassPtr byteClass = GetScriptingClassFromImage(GetScriptingCorlibImage(), "System", "Byte");
    const uint8_t* data = handler->GetData();
    // Null data counts as an empty body whatever length was reported, so the copy below never
    // reads from null.
    const int32_t count = data != nullptr ? int32_t(length) : 0;
    ScriptingArrayPtr bytes = NewScriptingArray(byteClass, 1, count);
    if (bytes != nullptr && count != 0)
        memcpy(GetScriptingArrayElementPtr(bytes, 0, 1), data, size_t(count));
    return bytes;
}
