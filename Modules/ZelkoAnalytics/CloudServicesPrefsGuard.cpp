#include "Modules/ZelkoAnalytics/CloudServicesPrefsGuard.h"
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
const char kCloudUserIdKey[] = "zelko.cloud_userid";
const char kPlayerSessionIdKey[] = "zelko.player_sessionid";

// The session id is kept as decimal text; anything else reads as no session.
int64_t ParseSessionId(const core::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' ? value : 0;
}
}

void CloudServicesPrefsGuard::Register()
{
    PlayerPrefsDeleteAllCallbacks().Register(&OnDeleteAll, this);
}

void CloudServicesPrefsGuard::Unregister()
{
    PlayerPrefsDeleteAllCallbacks().Unregister(&OnDeleteAll, this);
}

void CloudServicesPrefsGuard::OnDeleteAll(const void* self, int phase)
{
    CloudServicesPrefsGuard* guard = const_cast<CloudServicesPrefsGuard*>(static_cast<const CloudServicesPrefsGuard*>(self));
    if (phase == 0)
        guard->BeforeDeleteAll();
    else
        guard->AfterDeleteAll();
}

void CloudServicesPrefsGuard::BeforeDeleteAll()
{
    m_CloudUserId = PlayerPrefsGetString(core::string(kCloudUserIdKey), core::string());
    m_PlayerSessionId = ParseSessionId(PlayerPrefsGetString(core::string(kPlayerSessionIdKey), core::string()));
}

void CloudServicesPrefsGuard::AfterDeleteAll()
{
    if (!m_CloudUserId.empty())
        PlayerPrefsSetString(core::string(kCloudUserIdKey), m_CloudUserId);
    if (m_PlayerSessionId != 0)
        PlayerPrefsSetString(core::string(kPlayerSessionIdKey), Format("%" PRId64, m_PlayerSessionId));
}
