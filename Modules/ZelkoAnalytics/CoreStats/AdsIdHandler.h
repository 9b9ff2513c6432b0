#pragma once
#include <list>
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

// Told once the advertising identifier was fetched for it: the identifier (empty without the
// platform's advertising support), whether tracking is allowed, and the error text (always empty
// here).
class IAdsIdListener
{
public:
    virtual void OnAdsIdRetrieved(const core::string& identifier, bool trackingEnabled, const core::string& errorText) = 0;
    virtual ~IAdsIdListener() {}
};

// Fetches the platform's advertising identifier for the listeners waiting for it: each request
// fetches anew and answers every listener added since the last answer, in request order, on the
// requesting thread with the lock held. One process-wide object (GetAdsIdHandler).
class AdsIdHandler
{
public:
    // Always true: the platform answers at once.
    bool RequestAdsId(IAdsIdListener* listener);

    const core::string& GetIdentifier() const { return m_Identifier; }
    bool IsTrackingEnabled() const { return m_TrackingEnabled; }

private:
    void FetchAdsId();

    core::string m_Identifier;
    bool m_TrackingEnabled = false;
    core::string m_ErrorText;
    std::list<IAdsIdListener*> m_Listeners;
    Mutex m_Lock;
};

// Created on first use, destroyed by the runtime's clean-up.
AdsIdHandler* GetAdsIdHandler();
