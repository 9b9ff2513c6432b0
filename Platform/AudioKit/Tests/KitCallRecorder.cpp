/*
 * Keeps a log of calls on chosen objects and a table of planned failures, both under one mutex;
 * registering as the system's observer lasts exactly as long as the recorder.
 */
#include "Platform/AudioKit/Tests/KitCallRecorder.h"

using namespace audiokit;

KitCallRecorder::KitCallRecorder(System* system) : m_System(system)
{
    SetCallObserver(system, this);
}

KitCallRecorder::~KitCallRecorder()
{
    SetCallObserver(m_System, nullptr);
}

void KitCallRecorder::Watch(const void* object)
{
    std::lock_guard<std::mutex> held(m_Lock);
    m_Watched.insert(object);
}

void KitCallRecorder::FailNext(const std::string& call, FMOD_RESULT result, int times)
{
    std::lock_guard<std::mutex> held(m_Lock);
    m_Faults[call] = {result, times};
}

std::vector<std::string> KitCallRecorder::Calls() const
{
    std::lock_guard<std::mutex> held(m_Lock);
    return m_Calls;
}

FMOD_RESULT KitCallRecorder::OnCall(const void* object, const char* call, const char* arguments)
{
    std::lock_guard<std::mutex> held(m_Lock);
    if (m_Watched.count(object) != 0)
        m_Calls.push_back(std::string(call) + "(" + arguments + ")");
    // Faults are looked up by call name alone, so they strike unwatched objects too. With times 2
    // the count goes 2, 1, 0, then calls pass.
    auto fault = m_Faults.find(call);
    if (fault == m_Faults.end() || fault->second.second <= 0)
        return FMOD_OK;
    --fault->second.second;
    return fault->second.first;
}
