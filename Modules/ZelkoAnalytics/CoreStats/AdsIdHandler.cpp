#include "Modules/ZelkoAnalytics/CoreStats/AdsIdHandler.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
LazyStaticObject<AdsIdHandler> s_AdsIdHandler(kMemManager, "", "", false);
}

AdsIdHandler* GetAdsIdHandler()
{
    return &s_AdsIdHandler.GetOrCreate();
}

void AdsIdHandler::FetchAdsId()
{
    const char* identifier = ZelkoGetAdvertisingIdentifier();
    m_Identifier = identifier != nullptr ? identifier : "";
    m_TrackingEnabled = ZelkoIsAdvertisingTrackingEnabled() != 0;
}

bool AdsIdHandler::RequestAdsId(IAdsIdListener* listener)
{
    {
        MutexLock lock(m_Lock);
        m_Listeners.push_back(listener);
    }
    FetchAdsId();
    MutexLock lock(m_Lock);
    for (IAdsIdListener* waiting : m_Listeners)
        waiting->OnAdsIdRetrieved(m_Identifier, m_TrackingEnabled, m_ErrorText);
    m_Listeners.clear();
    return true;
}
