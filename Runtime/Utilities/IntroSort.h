#pragma once
#include <cstddef>
#include <utility>

// The engine's one sort: an introspective quicksort, unstable and in place over a contiguous
// array, with a caller-given strict ordering. Each round picks its pivot from ordered medians of
// three, partitions with scans from both ends (so long runs of equal keys split evenly), recurses
// into the smaller part and loops on the larger one; a range that runs out of depth budget is
// heap-sorted and a range of at most 31 elements finished by insertion sort. No allocation, stack
// depth logarithmic. Every scan is bounded by its range, so an inconsistent ordering (a NaN
// compared as a float) can give a wrong order but never reads or writes outside [first, last).
// Pure function of its input; any thread.
namespace introsort_detail
{
constexpr ptrdiff_t kInsertionSortLimit = 31;
// Above this many elements the pivot is the median of three medians of three.
constexpr ptrdiff_t kMedianOfMediansLimit = 64;

template<class T, class Less>
void InsertionSort(T* first, ptrdiff_t n, Less& less)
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

// Orders the three elements in place (a <= b <= c); the median ends at b.
template<class T, class Less>
void OrderThree(T& a, T& b, T& c, Less& less)
{
    using std::swap;
    if (less(b, a))
        swap(a, b);
    if (less(c, b))
    {
        swap(b, c);
        if (less(b, a))
            swap(a, b);
    }
}

template<class T, class Less>
void SiftDown(T* first, ptrdiff_t root, ptrdiff_t n, Less& less)
{
    using std::swap;
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && less(first[child], first[child + 1]))
            ++child;
        if (!less(first[root], first[child]))
            return;
        swap(first[root], first[child]);
        root = child;
    }
}

template<class T, class Less>
void HeapSort(T* first, ptrdiff_t n, Less& less)
{
    using std::swap;
    for (ptrdiff_t i = (n - 2) / 2; i >= 0; --i)
        SiftDown(first, i, n, less);
    for (ptrdiff_t end = n - 1; end > 0; --end)
    {
        swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

// Chooses the pivot, moves it to the last element, partitions the others around it and swaps it
// into the crossing position, which it returns. n > kInsertionSortLimit.
template<class T, class Less>
ptrdiff_t Partition(T* first, ptrdiff_t n, Less& less)
{
    using std::swap;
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
    swap(first[middle], first[last]);

    const T& pivot = first[last];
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
        swap(first[i], first[j]);
        ++i;
        --j;
    }
    // Everything before i orders no later than the pivot, everything after it no earlier.
    if (i != last)
        swap(first[i], first[last]);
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
    if (last - first > 1)
        introsort_detail::Sort(first, last - first, budget, less);
}

template<class T, class Less>
void IntroSort(T* first, T* last, Less less)
{
    IntroSort(first, last, last - first, less);
}
