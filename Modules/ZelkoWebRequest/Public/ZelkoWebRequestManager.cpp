#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestManager.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

ZelkoWebRequestManager::ZelkoWebRequestManager()
    : m_Requests(kMemWebRequest)
{
}

ZelkoWebRequestManager& GetZelkoWebRequestManager()
{
    // Never destroyed: a request released after the engine's cleanup still unregisters.
    static ZelkoWebRequestManager* s_Manager = ZELKO_NEW(ZelkoWebRequestManager, kMemWebRequest)();
    return *s_Manager;
}

void ZelkoWebRequestManager::Initialize()
{
    m_Initialized = true;
}

void ZelkoWebRequestManager::Shutdown()
{
    if (!m_Initialized)
        return;
    Mutex::AutoLock lock(m_RequestMutex);
    for (ZelkoWebRequest* request : m_Requests)
        if (request->GetState() == kWebRequestInProgress)
            request->Abort();
    m_Initialized = false;
}

void ZelkoWebRequestManager::RegisterRequest(ZelkoWebRequest* request)
{
    ZELKO_FAIL_IF_VOID(!m_Initialized, "Cannot create web request without initializing the system");
    Mutex::AutoLock lock(m_RequestMutex);
    m_Requests.push_back(request);
}

void ZelkoWebRequestManager::UnregisterRequest(ZelkoWebRequest* request)
{
    Mutex::AutoLock lock(m_RequestMutex);
    for (size_t i = 0; i < m_Requests.size(); ++i)
    {
        if (m_Requests[i] == request)
        {
            m_Requests.erase_swap_back(m_Requests.begin() + i);
            return;
        }
    }
}

size_t ZelkoWebRequestManager::GetLiveRequestCount()
{
    Mutex::AutoLock lock(m_RequestMutex);
    return m_Requests.size();
}
