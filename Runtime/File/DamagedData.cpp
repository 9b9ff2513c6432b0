/*
 * Keeps one process-wide counter; relaxed order is enough because no other data depends on it.
 */
#include "Runtime/File/DamagedData.h"
#include <atomic>

namespace
{
std::atomic<uint32_t> s_DamagedDataReads{0};
}

void CountDamagedDataRead()
{
    s_DamagedDataReads.fetch_add(1, std::memory_order_relaxed);
}

uint32_t GetDamagedDataReadCount()
{
    return s_DamagedDataReads.load(std::memory_order_relaxed);
}
