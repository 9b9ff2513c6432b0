#pragma once
// A watcher of the kit's calls, for tests of the code above the kit: each call on a system's
// objects is reported with its object, its name ("Channel::setVolume") and its arguments as text
// before it runs, and a result other than FMOD_OK is answered instead of running it (the fault
// hook). One per system; the observer is called on the calling thread and must be thread-safe
// when calls come from several. Not for the player: nothing installs one outside tests.
#include "Platform/AudioKit/AudioKit.h"

namespace audiokit
{
class KitCallObserver
{
public:
    virtual ~KitCallObserver() {}
    virtual FMOD_RESULT OnCall(const void* object, const char* call, const char* arguments) = 0;
};

// Installs the observer (null removes it); the caller keeps it alive while installed.
void SetCallObserver(System* system, KitCallObserver* observer);
} // namespace audiokit
