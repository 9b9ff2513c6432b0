#include "Runtime/Utilities/BatchRanges.h"

int SplitIntoBatchRanges(const void* const* sorted, int64_t count, int jobCount, JobRange* ranges)
{
    int64_t start = 0;
    while (start < count && sorted[start] == nullptr)
        ++start;
    if (start >= count || jobCount <= 0)
        return 0;
    const int64_t nominal = (count + jobCount - 1) / jobCount;

    int rangeCount = 0;
    while (start < count)
    {
        int64_t last = start + nominal - 1 < count - 1 ? start + nominal - 1 : count - 1;
        while (last + 1 < count && sorted[last + 1] == sorted[last])
            ++last;
        ranges[rangeCount].startIndex = start;
        ranges[rangeCount].rangeSize = last - start + 1;
        ++rangeCount;
        start = last + 1;
    }
    for (int i = 0; i < rangeCount; ++i)
        ranges[i].jobCount = rangeCount;
    return rangeCount;
}

int CompactPairs(PointerIntegerPair* const* pairs, int count, PointerIntegerPair* out)
{
    PointerIntegerPair last = { nullptr, 0 };
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        PointerIntegerPair pair = *pairs[i];
        const bool empty = pair.pointer == nullptr && pair.value == 0;
        if (!empty && (pair.pointer != last.pointer || pair.value != last.value))
        {
            out[written++] = pair;
            last = pair;
        }
        *pairs[i] = PointerIntegerPair{ nullptr, 0 };
    }
    return written;
}
