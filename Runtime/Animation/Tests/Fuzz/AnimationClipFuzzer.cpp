// The animation clip's readers over any stored bytes. Input: a mode byte (bit 0: the
// version-tolerant reader over the clip's own type tree instead of the binary reader; bit 1, with
// bit 0: the other byte order), then the clip's data. A clip read answers its range, fires its
// events over a long play and writes; unless compressed, that written clip reads back and writes
// the same bytes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void CountEvent(const AnimationEvent&, Object&, const void*, const void*)
{
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    AnimationClip::SetEventCall(&CountEvent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnimationClip* clip = CreateObject<AnimationClip>();
    if (!ReadFuzzInputObject(*clip, data, size))
    {
        DeleteObject(clip);
        return 0;
    }
    clip->OnAfterLoad(kDefaultAwakeFromLoad);
    const std::pair<float, float> range = clip->GetRange();
    if (std::isnan(range.first) && std::isnan(range.second))
        abort();
    AnimationEventRange play;
    play.previousTime = 1.0e6f;
    play.time = 1.0e6f + 0.25f;
    clip->FireEvents(play, *clip);
    std::swap(play.previousTime, play.time);
    play.speed = -1.0f;
    clip->FireEvents(play, *clip);
    (void)clip->IsHumanoid();
    (void)clip->GetEffectiveSpeed();
    std::vector<uint8_t> written = WriteFuzzObject(*clip);
    AnimationClip* again = CreateObject<AnimationClip>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    // Packing again what was unpacked may round key times down a hundredth, so only clips that
    // keep their rotation curves unpacked must give the same bytes.
    if (!clip->GetCompressed() &&
        (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0))
        abort();
    DeleteObject(again);
    DeleteObject(clip);
    return 0;
}
