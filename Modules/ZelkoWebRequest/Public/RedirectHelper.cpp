/*
 * Limits how many redirects a request follows. The count rises before it is compared, so a limit
 * of 2 passes two redirects and fails the third.
 */
#include "Modules/ZelkoWebRequest/Public/RedirectHelper.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Runtime/Logging/LogAssert.h"

ZelkoWebRequestError RedirectHelper::SetRedirectLimit(int32_t limit)
{
    if (limit > kMaximumRedirectLimit)
        return kWebErrorRedirectLimitInvalid;
    if (limit >= 0 && uint32_t(limit) < m_Count)
        return kWebErrorRedirectLimitInvalid;
    m_Limit = limit < 0 ? -1 : limit;
    Assert(m_Limit >= -1 && m_Limit <= kMaximumRedirectLimit);
    return kWebErrorOK;
}

ZelkoWebRequestError RedirectHelper::CountRedirect(int64_t status)
{
    if (!IsRedirectStatusCode(status))
        return kWebErrorOK;
    ++m_Count;
    // Redirects are counted even without a limit, so a later SetRedirectLimit can still compare
    // against them.
    if (m_Limit == -1)
        return kWebErrorOK;
    return m_Count > uint32_t(m_Limit) ? kWebErrorTooManyRedirects : kWebErrorOK;
}
