#pragma once
#include <cstddef>
#include <utility>

// The engine's sort: unstable, in place, over a contiguous array with a caller-given strict
// ordering. Ranges of at most 31 entries are finished by insertion sort; longer ones are
// partitioned around a median-of-three (median of three medians above 65 entries) pivot, the
// shorter side recursively and the longer one in the loop, and fall back on heap sort when the
// depth budget runs out. Pure function of its input; any thread.
namespace introsort_detail
{
constexpr ptrdiff_t kInsertionSortLimit = 31;
constexpr ptrdiff_t kNinetherThreshold = 65;

template<class T, class Less>
void InsertionSort(T* first, ptrdiff_t n, Less& less)
{
    for (ptrdiff_t i = 1; i < n; ++i)
    {
        T value = std::move(first[i]);
        ptrdiff_t j = i;
        for (; j > 0 && less(value, first[j - 1]); --j)
            first[j] = std::move(first[j - 1]);
        first[j] = std::move(value);
    }
}

template<class T, class Less>
ptrdiff_t MedianIndex(T* first, ptrdiff_t a, ptrdiff_t b, ptrdiff_t c, Less& less)
{
    if (less(first[a], first[b]))
    {
        if (less(first[b], first[c]))
            return b;
        return less(first[a], first[c]) ? c : a;
    }
    if (less(first[a], first[c]))
        return a;
    return less(first[b], first[c]) ? c : b;
}

template<class T, class Less>
void SiftDown(T* first, ptrdiff_t root, ptrdiff_t n, Less& less)
{
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && less(first[child], first[child + 1]))
            ++child;
        if (!less(first[root], first[child]))
            return;
        std::swap(first[root], first[child]);
        root = child;
    }
}

template<class T, class Less>
void HeapSort(T* first, ptrdiff_t n, Less& less)
{
    for (ptrdiff_t i = n / 2 - 1; i >= 0; --i)
        SiftDown(first, i, n, less);
    for (ptrdiff_t end = n - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

// Moves the pivot to n - 1, partitions, and returns the pivot's final position.
template<class T, class Less>
ptrdiff_t Partition(T* first, ptrdiff_t n, Less& less)
{
    ptrdiff_t m = (n - 1) / 2;
    ptrdiff_t pivot;
    if (n > kNinetherThreshold)
    {
        ptrdiff_t e = (n - 1) / 8;
        ptrdiff_t p0 = MedianIndex(first, 0, e, 2 * e, less);
        ptrdiff_t p1 = MedianIndex(first, m - e, m, m + e, less);
        ptrdiff_t p2 = MedianIndex(first, n - 1 - 2 * e, n - 1 - e, n - 1, less);
        pivot = MedianIndex(first, p0, p1, p2, less);
    }
    else
        pivot = MedianIndex(first, 0, m, n - 1, less);
    std::swap(first[pivot], first[n - 1]);

    ptrdiff_t store = 0;
    for (ptrdiff_t i = 0; i < n - 1; ++i)
        if (less(first[i], first[n - 1]))
            std::swap(first[i], first[store++]);
    std::swap(first[store], first[n - 1]);
    return store;
}

template<class T, class Less>
void Sort(T* first, ptrdiff_t n, Less& less)
{
    ptrdiff_t budget = n;
    while (n > kInsertionSortLimit)
    {
        if (budget < 1)
        {
            HeapSort(first, n, less);
            return;
        }
        ptrdiff_t p = Partition(first, n, less);
        budget = budget / 2 + budget / 4;
        ptrdiff_t left = p;
        ptrdiff_t right = n - p - 1;
        if (left < right)
        {
            Sort(first, left, less);
            first += p + 1;
            n = right;
        }
        else
        {
            Sort(first + p + 1, right, less);
            n = left;
        }
    }
    InsertionSort(first, n, less);
}
}

template<class T, class Less>
void IntroSort(T* first, T* last, Less less)
{
    if (last - first > 1)
        introsort_detail::Sort(first, last - first, less);
}
