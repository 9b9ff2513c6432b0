#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// Keeps the cloud-services client's user id and session id across PlayerPrefs.DeleteAll: read
// before the keys go, written back after. The client registers it while it runs. Main thread only.
class CloudServicesPrefsGuard
{
public:
    void Register();
    void Unregister();

private:
    static void OnDeleteAll(const void* self, int phase);
    void BeforeDeleteAll();
    void AfterDeleteAll();

    core::string m_CloudUserId;
    int64_t m_PlayerSessionId = 0;
};
