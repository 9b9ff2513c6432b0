#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// The engine's one sort: an introspective quicksort, unstable and in place over a contiguous
// array, with a caller-given strict ordering. Each round picks its pivot from ordered medians of
// three, partitions with scans from both ends (so long runs of equal keys split evenly), recurses
// into the smaller part and loops on the larger one; a range that runs out of depth budget is
// heap-sorted and a range of at most 31 elements finished by insertion sort. No allocation, stack
// depth logarithmic. Every scan is bounded by its range, so an inconsistent ordering (a NaN
// compared as a float) can give a wrong order but never reads or writes outside [first, last).
// Large plain records are swapped in blocks and their insertion sorts order byte indices before
// moving each record once; the comparisons, in their sequence, and so the result are the same
// for every element type. Pure function of its input; any thread.
namespace introsort_detail
{
constexpr ptrdiff_t kInsertionSortLimit = 31;
// Above this many elements the pivot is the median of three medians of three.
constexpr ptrdiff_t kMedianOfMediansLimit = 64;
// Plain records larger than this are swapped in blocks and insertion-sorted through indices: a
// record move then costs more than a comparison.
constexpr size_t kLargeRecordSize = 64;

template<class T>
constexpr bool kIsLargeRecord = std::is_trivially_copyable_v<T> && (sizeof(T) > kLargeRecordSize);
// Small plain records keep the pivot in a local copy, which the swaps of the partition cannot
// alias, so it stays in registers.
template<class T>
constexpr bool kCopiesPivot = std::is_trivially_copyable_v<T> && !kIsLargeRecord<T>;

template<class T>
void SwapElements(T& a, T& b)
{
    if constexpr (kIsLargeRecord<T>)
    {
        // Through a small buffer: two reads and two writes of each byte instead of three of each.
        constexpr size_t kBlock = 64;
        unsigned char* pa = reinterpret_cast<unsigned char*>(&a);
        unsigned char* pb = reinterpret_cast<unsigned char*>(&b);
        unsigned char buffer[kBlock];
        size_t offset = 0;
        for (; offset + kBlock <= sizeof(T); offset += kBlock)
        {
            std::memcpy(buffer, pa + offset, kBlock);
            std::memcpy(pa + offset, pb + offset, kBlock);
            std::memcpy(pb + offset, buffer, kBlock);
        }
        constexpr size_t kTail = sizeof(T) % kBlock;
        if constexpr (kTail != 0)
        {
            std::memcpy(buffer, pa + offset, kTail);
            std::memcpy(pa + offset, pb + offset, kTail);
            std::memcpy(pb + offset, buffer, kTail);
        }
    }
    else
    {
        using std::swap;
        swap(a, b);
    }
}

template<class T, class Less>
void InsertionSort(T* first, ptrdiff_t n, Less& less)
{
    if constexpr (kIsLargeRecord<T>)
    {
        // The same insertion sort over the records' indices (the records stay where they are, so
        // every comparison sees what it would see after the moves), then each record is moved to
        // its place along the cycles of the permutation.
        static_assert(kInsertionSortLimit <= 255, "indices are bytes");
        uint8_t order[kInsertionSortLimit];
        for (ptrdiff_t i = 0; i < n; ++i)
            order[i] = uint8_t(i);
        for (ptrdiff_t i = 1; i < n; ++i)
        {
            if (!less(first[order[i]], first[order[i - 1]]))
                continue;
            const uint8_t value = order[i];
            ptrdiff_t j = i;
            do
            {
                order[j] = order[j - 1];
                --j;
            } while (j > 0 && less(first[value], first[order[j - 1]]));
            order[j] = value;
        }
        // order[k] names the record that belongs at k; a finished position names itself.
        alignas(T) unsigned char held[sizeof(T)];
        for (ptrdiff_t start = 0; start < n; ++start)
        {
            if (order[start] == start)
                continue;
            std::memcpy(held, &first[start], sizeof(T));
            ptrdiff_t hole = start;
            for (;;)
            {
                const ptrdiff_t source = order[hole];
                order[hole] = uint8_t(hole);
                if (source == start)
                    break;
                std::memcpy(&first[hole], &first[source], sizeof(T));
                hole = source;
            }
            std::memcpy(&first[hole], held, sizeof(T));
        }
    }
    else
    {
        for (ptrdiff_t i = 1; i < n; ++i)
        {
            if (!less(first[i], first[i - 1]))
                continue;
            T value = std::move(first[i]);
            ptrdiff_t j = i;
            do
            {
                first[j] = std::move(first[j - 1]);
                --j;
            } while (j > 0 && less(value, first[j - 1]));
            first[j] = std::move(value);
        }
    }
}

// Orders the three elements in place (a <= b <= c); the median ends at b.
template<class T, class Less>
void OrderThree(T& a, T& b, T& c, Less& less)
{
    if (less(b, a))
        SwapElements(a, b);
    if (less(c, b))
    {
        SwapElements(b, c);
        if (less(b, a))
            SwapElements(a, b);
    }
}

// Moves value down from root through the heap of n elements to where it is no smaller than its
// children, shifting the larger children up into the hole it leaves.
template<class T, class Less>
void SiftDown(T* first, ptrdiff_t root, ptrdiff_t n, T value, Less& less)
{
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= n)
            break;
        if (child + 1 < n && less(first[child], first[child + 1]))
            ++child;
        if (!less(value, first[child]))
            break;
        first[root] = std::move(first[child]);
        root = child;
    }
    first[root] = std::move(value);
}

template<class T, class Less>
void HeapSort(T* first, ptrdiff_t n, Less& less)
{
    for (ptrdiff_t i = (n - 2) / 2; i >= 0; --i)
        SiftDown(first, i, n, T(std::move(first[i])), less);
    for (ptrdiff_t end = n - 1; end > 0; --end)
    {
        T value = std::move(first[end]);
        first[end] = std::move(first[0]);
        SiftDown(first, 0, end, std::move(value), less);
    }
}

// Partitions first[0, last) around pivot, which orders like first[last] and is either that element
// or a copy of it; returns the crossing position.
template<class T, class Less>
ptrdiff_t PartitionAround(T* first, ptrdiff_t last, const T& pivot, Less& less)
{
    ptrdiff_t i = 0;
    ptrdiff_t j = last - 1;
    for (;;)
    {
        while (i < last && less(first[i], pivot))
            ++i;
        while (j > i && less(pivot, first[j]))
            --j;
        if (i >= j)
            break;
        SwapElements(first[i], first[j]);
        ++i;
        --j;
    }
    return i;
}

// Chooses the pivot, moves it to the last element, partitions the others around it and swaps it
// into the crossing position, which it returns. n > kInsertionSortLimit.
template<class T, class Less>
ptrdiff_t Partition(T* first, ptrdiff_t n, Less& less)
{
    const ptrdiff_t last = n - 1;
    const ptrdiff_t middle = n / 2;
    if (n > kMedianOfMediansLimit)
    {
        const ptrdiff_t step = n / 8;
        OrderThree(first[0], first[step], first[2 * step], less);
        OrderThree(first[middle - step], first[middle], first[middle + step], less);
        OrderThree(first[last - 2 * step], first[last - step], first[last], less);
        OrderThree(first[step], first[middle], first[last - step], less);
    }
    else
        OrderThree(first[0], first[middle], first[last], less);
    SwapElements(first[middle], first[last]);

    ptrdiff_t i;
    if constexpr (kCopiesPivot<T>)
    {
        const T pivot = first[last];
        i = PartitionAround(first, last, pivot, less);
    }
    else
        i = PartitionAround(first, last, first[last], less);
    // Everything before i orders no later than the pivot, everything after it no earlier.
    if (i != last)
        SwapElements(first[i], first[last]);
    return i;
}

template<class T, class Less>
void Sort(T* first, ptrdiff_t n, ptrdiff_t budget, Less& less)
{
    while (n > kInsertionSortLimit)
    {
        if (budget < 1)
        {
            HeapSort(first, n, less);
            return;
        }
        const ptrdiff_t p = Partition(first, n, less);
        budget = budget / 2 + budget / 4;
        const ptrdiff_t left = p;
        const ptrdiff_t right = n - p - 1;
        if (left < right)
        {
            Sort(first, left, left, less);
            first += p + 1;
            n = right;
        }
        else
        {
            Sort(first + p + 1, right, right, less);
            n = left;
        }
    }
    InsertionSort(first, n, less);
}
}

// Sorts [first, last) starting from the given depth budget (the element count in the ordinary
// form below; a smaller one reaches heap sort sooner).
template<class T, class Less>
void IntroSort(T* first, T* last, ptrdiff_t budget, Less less)
{
    // A short range goes straight to the insertion sort the recursion would end in: that one
    // inlines into the caller, where the recursive sort stays a call.
    const ptrdiff_t n = last - first;
    if (n <= 1)
        return;
    if (n <= introsort_detail::kInsertionSortLimit)
        introsort_detail::InsertionSort(first, n, less);
    else
        introsort_detail::Sort(first, n, budget, less);
}

template<class T, class Less>
void IntroSort(T* first, T* last, Less less)
{
    IntroSort(first, last, last - first, less);
}
