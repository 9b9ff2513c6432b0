#pragma once
// The call log and fault hook of the kit's tests: installed on a system, it records the calls on
// the objects a test chose, in order, with their arguments ("Channel::setVolume(0.5)"), and makes
// a named call answer a given code the next n times instead of running. Thread-safe: the kit's
// callbacks may make calls from the mixer thread.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Platform/AudioKit/KitCallObserver.h"

class KitCallRecorder : public audiokit::KitCallObserver
{
public:
    explicit KitCallRecorder(audiokit::System* system);
    ~KitCallRecorder() override;

    void Watch(const void* object);
    void FailNext(const std::string& call, audiokit::FMOD_RESULT result, int times);
    std::vector<std::string> Calls() const;

    audiokit::FMOD_RESULT OnCall(const void* object, const char* call, const char* arguments) override;

private:
    audiokit::System* m_System;
    mutable std::mutex m_Lock;
    std::set<const void*> m_Watched;
    std::map<std::string, std::pair<audiokit::FMOD_RESULT, int> > m_Faults;
    std::vector<std::string> m_Calls;
};
