#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"

void ThreadedAsyncReadbackData::RefreshStatus()
{
    // The sequence is stored after the status: seeing the latest one, the status is its own.
    if (completedRequest.load(std::memory_order_seq_cst) == requestCount)
        status = workerStatus.load(std::memory_order_seq_cst);
}

void ThreadedAsyncReadbackData::PublishRealStatus(int32_t sequence)
{
    workerStatus.store(realData != nullptr ? realData->status : kAsyncReadbackError, std::memory_order_seq_cst);
    completedRequest.store(sequence, std::memory_order_seq_cst);
}
