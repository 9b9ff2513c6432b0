/*
 * Sorts status codes into redirects, errors and final answers. The member tests read the code
 * through the virtual GetStatusCode, so an override affects them too.
 */
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"

bool IsRedirectStatusCode(int64_t status)
{
    return status >= 300 && status <= 308 && status != 304 && status != 306;
}

bool IsRedirectToGet(int64_t status)
{
    return status == 302 || status == 303;
}

ZelkoWebRequestError StatusHelper::SetStatusCode(int64_t code)
{
    m_StatusCode.store(code, std::memory_order_release);
    return kWebErrorOK;
}

bool StatusHelper::IsErrorStatus() const
{
    return GetStatusCode() >= 400;
}

bool StatusHelper::IsFinalStatus() const
{
    const int64_t status = GetStatusCode();
    // 304 is final because it does not count as a redirect.
    return !IsRedirectStatus() && status != 100 && status != 101;
}

bool StatusHelper::IsRedirectStatus() const
{
    return IsRedirectStatusCode(GetStatusCode());
}
