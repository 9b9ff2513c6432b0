#pragma once
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestError.h"
#include <cstdint>

// A request's redirect policy: the limit (-1 for none) and the redirects followed so far.
// Invariant: the limit is -1 or 0 to 128. Used by the request's one running step at a time.
class RedirectHelper
{
public:
    static constexpr int32_t kDefaultRedirectLimit = 32;
    static constexpr int32_t kMaximumRedirectLimit = 128;

    // 29 for a limit above 128 or below the redirects already followed; a negative limit means none.
    ZelkoWebRequestError SetRedirectLimit(int32_t limit);
    // Counts a redirect status (others are ignored); 18 once the count passes the limit.
    ZelkoWebRequestError CountRedirect(int64_t status);

    int32_t GetRedirectLimit() const { return m_Limit; }
    uint32_t GetRedirectCount() const { return m_Count; }

private:
    int32_t m_Limit = kDefaultRedirectLimit;
    uint32_t m_Count = 0;
};
