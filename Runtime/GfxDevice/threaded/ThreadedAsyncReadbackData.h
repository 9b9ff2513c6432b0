#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The threaded client's record of one asynchronous readback, handed to the engine at once while
// the real device's record behind it is made later by the worker. The main thread owns status,
// the request counter and the real record's address (which the worker sets when it creates the
// record, before the client can name it in any later command); the worker publishes the status
// of the real record and the number of the request it last carried out, each stored and loaded
// atomically. The status the engine reads moves on only once the worker has caught up with the
// latest request, so an older request's answer never shows for a newer one.
struct ThreadedAsyncReadbackData : public GfxAsyncReadbackData
{
    GfxAsyncReadbackData* realData = nullptr;
    int32_t requestCount = 0;
    std::atomic<int32_t> completedRequest{-1};
    std::atomic<int32_t> workerStatus{kAsyncReadbackError};

    // Takes the worker's status when it has carried out the latest request.
    void RefreshStatus();
    // What the worker (or the client itself, holding the real device) stores after running
    // request number sequence on the real record.
    void PublishRealStatus(int32_t sequence);
};
