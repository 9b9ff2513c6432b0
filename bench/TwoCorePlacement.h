#pragma once
// The benchmark's thread and one second thread on the first two cores this process may use, the
// same two for every benchmark that asks, both sides of a pair alike. Left to the scheduler, each
// new second thread landed on one of the other cores, and where it landed against the first (a
// cache shared or not) moved a repetition's time up to fivefold from one repetition to the next:
// the side that drew more fast placements won its pair. How fast a pair of cores is remains the
// host's doing; fixed, the pair is at least the same one for both sides. Without two cores to
// choose from, the threads stay where the scheduler puts them. The benchmark thread's own
// placement comes back when the placement ends.
#include <pthread.h>
#include <sched.h>

class TwoCorePlacement
{
public:
    TwoCorePlacement()
    {
        CPU_ZERO(&m_Original);
        if (pthread_getaffinity_np(pthread_self(), sizeof(m_Original), &m_Original) != 0)
            return;
        int found = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
            if (CPU_ISSET(cpu, &m_Original))
                m_Cores[found++] = cpu;
        if (found < 2)
            return;
        m_Placed = true;
        Pin(m_Cores[0]);
    }
    ~TwoCorePlacement()
    {
        if (m_Placed)
            pthread_setaffinity_np(pthread_self(), sizeof(m_Original), &m_Original);
    }
    TwoCorePlacement(const TwoCorePlacement&) = delete;
    TwoCorePlacement& operator=(const TwoCorePlacement&) = delete;

    // Called first thing on the second thread.
    void PlaceSecondThread() const
    {
        if (m_Placed)
            Pin(m_Cores[1]);
    }

private:
    static void Pin(int cpu)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    }

    cpu_set_t m_Original;
    int m_Cores[2] = { -1, -1 };
    bool m_Placed = false;
};
