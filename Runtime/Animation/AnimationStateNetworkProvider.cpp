/*
 * Packs the enabled flag, weight and time of a legacy component's states into fixed-size byte
 * records and applies such records back. Records are matched to states by index alone, so writer
 * and reader must hold the same states in the same order. A single heap instance is published
 * through a global interface slot between StaticInitialize and StaticDestroy.
 */
#include "Runtime/Animation/AnimationStateNetworkProvider.h"
#include <cstring>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
AnimationStateNetworkProvider* s_Provider = nullptr;

// The callers' counts are not trusted: never more records than the component has states.
int ClampedCount(Animation& animation, int count)
{
    const int states = animation.GetStateCount();
    return count < 0 ? 0 : (count > states ? states : count);
}
}

int AnimationStateNetworkProvider::GetStateCount(Animation& animation)
{
    return animation.GetStateCount();
}

void AnimationStateNetworkProvider::WriteStates(Animation& animation, uint8_t* buffer, int count)
{
    const int n = ClampedCount(animation, count);
    for (int i = 0; i < n; ++i)
    {
        const AnimationState& state = *animation.GetStateAtIndex(i);
        // Byte 0 is the flag, bytes 4 to 7 the weight and 8 to 11 the time; bytes 1 to 3 keep
        // whatever the buffer held.
        uint8_t* record = buffer + i * kStateRecordSize;
        record[0] = state.IsEnabled() ? 1 : 0;
        const float weight = state.GetWeight();
        const float time = float(state.GetTime());
        memcpy(record + 4, &weight, 4);
        memcpy(record + 8, &time, 4);
    }
}

void AnimationStateNetworkProvider::ReadStates(Animation& animation, const uint8_t* buffer, int count)
{
    const int n = ClampedCount(animation, count);
    for (int i = 0; i < n; ++i)
    {
        const uint8_t* record = buffer + i * kStateRecordSize;
        float weight = 0.0f;
        float time = 0.0f;
        memcpy(&weight, record + 4, 4);
        memcpy(&time, record + 8, 4);
        animation.GetStateAtIndex(i)->ApplySnapshot(record[0] != 0, weight, time);
    }
}

void AnimationStateNetworkProvider::StaticInitialize()
{
    if (s_Provider != nullptr)
        return;
    s_Provider = ZELKO_NEW(AnimationStateNetworkProvider, kMemAnimation)();
    SetAnimationStateNetworkProvider(s_Provider);
}

void AnimationStateNetworkProvider::StaticDestroy()
{
    if (s_Provider == nullptr)
        return;
    // The slot is emptied before the delete, so it doesn't point at a freed provider.
    SetAnimationStateNetworkProvider(nullptr);
    ZELKO_DELETE(s_Provider, kMemAnimation);
    s_Provider = nullptr;
}
