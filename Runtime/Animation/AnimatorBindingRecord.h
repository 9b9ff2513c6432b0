#pragma once
// What every animation playable of an Animator is bound with: the value layout and defaults of the
// Animator's generic bindings, its avatar constant, its animation set's clips, the indices of the
// root and gravity-weight values and what kind of motion the avatar has. The Animator builds it
// (raising the version each time) and owns everything it points to; playables only read it, on the
// main thread while binding and on the evaluating thread while evaluating. Version 1 with every
// other field cleared stands for an Animator without bindings.
#include <cstdint>

class Animator;
class StreamBindings;
struct GenericBinding;
struct GenericBindingNodeValues;
struct GenericBindingValues;
namespace Morvane::animation
{
struct AnimationSetClip;
struct AvatarConstant;
struct ValueArray;
struct ValueArrayConstant;
struct ValueConstant;
}

struct AnimatorBindingRecord
{
    static constexpr uint32_t kUnboundVersion = 1;

    uint32_t version = kUnboundVersion;
    const Morvane::animation::ValueArrayConstant* valueConstant = nullptr;
    const Morvane::animation::ValueArray* defaultValues = nullptr;
    const GenericBindingValues* valueSet = nullptr;
    const Morvane::animation::AvatarConstant* avatarConstant = nullptr;
    // The animation set's first six fields, copied.
    uint32_t clipCount = 0;
    const Morvane::animation::AnimationSetClip* clips = nullptr;
    const Morvane::animation::ValueArrayConstant* setValues = nullptr;
    int32_t setIndex0 = 0;
    int32_t setIndex1 = 0;
    uint32_t setFlags = 0;
    const GenericBindingNodeValues* skeletonBindings = nullptr;
    const Morvane::animation::ValueConstant* setValueEntries = nullptr;
    uint32_t setValueEntryCount = 0;
    int32_t gravityWeightIndex = 0;
    int32_t gravityWeightField = 0;
    int32_t rootPositionIndex = 0;
    int32_t rootRotationIndex = 0;
    int32_t rootScaleIndex = 0;
    uint8_t hasRootCurves = 0;
    // The generic bindings trimmed every constant value: clips sample only their own value count.
    uint8_t allConstantsMatch = 0;
    uint8_t hasGenericRootMotion = 0;
    uint8_t isHuman = 0;
    uint8_t avatarInputFlag = 0;
    Animator* animator = nullptr;
    StreamBindings* streamBindings = nullptr;
    // The animation set's float bindings; binding i animates float value i.
    uint32_t floatBindingCount = 0;
    const GenericBinding* floatBindings = nullptr;

    // Version 1, everything else cleared.
    void Clear() { *this = AnimatorBindingRecord(); }
    bool HasHumanOrRootMotion() const { return isHuman != 0 || hasGenericRootMotion != 0; }
};
