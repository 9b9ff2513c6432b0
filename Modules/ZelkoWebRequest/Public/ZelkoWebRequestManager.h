#pragma once
// The one registry of live web requests, from the module's start-up to its shutdown, which
// aborts the requests still running. A request registers at its construction and unregisters in
// its destructor (any thread, under the list's lock); Initialize, Shutdown and Update run on the
// main thread.
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"

class ZelkoWebRequest;

class ZelkoWebRequestManager
{
public:
    ZelkoWebRequestManager();

    void Initialize();
    // Aborts every live request in progress; requests made afterwards are not registered.
    void Shutdown();
    // The player-loop step. Nothing in this system waits to be polled, so it has nothing to do.
    void Update() {}
    bool IsInitialized() const { return m_Initialized; }

    // Before Initialize the request is not registered and an error is logged.
    void RegisterRequest(ZelkoWebRequest* request);
    void UnregisterRequest(ZelkoWebRequest* request);
    size_t GetLiveRequestCount();

private:
    bool m_Initialized = false;
    Mutex m_RequestMutex;
    dynamic_array<ZelkoWebRequest*> m_Requests;
};

// Made on the first call, for the whole process (requests may be released after cleanup).
ZelkoWebRequestManager& GetZelkoWebRequestManager();
