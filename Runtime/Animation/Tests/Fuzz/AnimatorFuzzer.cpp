// The Animator's and the override controller's readers over any stored bytes. Input: a mode byte
// (bit 0: the version-tolerant reader over the object's own type tree instead of the binary
// reader; bit 1, with bit 0: the other byte order; bit 7: an override controller instead of an
// Animator), then the object's data. Whatever was read is used as loading uses it (the Animator on
// a game object rebinds; the override controller links, lists its clips and dependencies), and the
// object written reads back and writes the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void RequireSameBytes(Object& read, Object& again)
{
    const std::vector<uint8_t> written = WriteFuzzObject(read);
    std::vector<uint8_t> copy = written;
    ReadFuzzObject(again, copy.data(), copy.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
}

void FuzzAnimator(const uint8_t* data, size_t size)
{
    GameObject* object = CreateGameObject("Fuzzed", true, "Transform", "Animator", nullptr);
    Animator& animator = *object->QueryComponent<Animator>();
    GameObject* owner = animator.GetGameObjectPtr();
    if (!ReadFuzzInputObject(animator, data, size))
    {
        DestroyObjectImmediately(object);
        return;
    }
    // The stored game object reference names nothing here: the component stays on its object.
    animator.SetGameObjectInternal(owner);
    animator.OnAfterLoad(kDefaultAwakeFromLoad);
    animator.EnsureBindings();
    GameObject* other = CreateGameObject("Again", true, "Transform", "Animator", nullptr);
    RequireSameBytes(animator, *other->QueryComponent<Animator>());
    other->QueryComponent<Animator>()->SetGameObjectInternal(other);
    DestroyObjectImmediately(other);
    DestroyObjectImmediately(object);
}

void FuzzOverrideController(const uint8_t* data, size_t size)
{
    AnimatorOverrideController* controller = CreateObject<AnimatorOverrideController>();
    if (!ReadFuzzInputObject(*controller, data, size))
    {
        DeleteObject(controller);
        return;
    }
    controller->OnAfterLoad(kDefaultAwakeFromLoad);
    // Without a base the pairs are emptied and nothing is listed.
    if (controller->GetController() == nullptr && (!controller->GetClips().empty() || !controller->GetAnimationClips().empty()))
        abort();
    controller->GetDependencyClips();
    controller->GetAnimationSetBindings();
    AnimatorOverrideController* again = CreateObject<AnimatorOverrideController>();
    RequireSameBytes(*controller, *again);
    DeleteObject(again);
    DeleteObject(controller);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool overrideController = (data[0] & 0x80) != 0;
    std::vector<uint8_t> input(data, data + size);
    input[0] &= 0x7F;
    if (overrideController)
        FuzzOverrideController(input.data(), input.size());
    else
        FuzzAnimator(input.data(), input.size());
    return 0;
}
