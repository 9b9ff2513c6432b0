#pragma once
// Motion is the base of the assets an animation plays: it keeps the list of its users and answers
// the queries a player makes of what it plays. AnimationClip is one animation: keyframe curves
// grouped by what they animate, sample rate, wrap mode, bounds and events, and the runtime clip
// constant built from the curves, which lives in the clip's own allocator. Main thread only; a
// clip is changed by one operation at a time, and its messages and hook are called synchronously.
#include <cstdint>
#include <utility>
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/UserList.h"

extern MessageDefinition kDidModifyMotion;
extern MessageDefinition kDidDeleteMotion;

class Motion : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Motion, NamedObject)
public:
    Motion(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(this, label) {}

    void CleanupBeforeDestroy() override;

    virtual float GetDuration() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    virtual float GetEffectiveSpeed() = 0;
    virtual bool IsHumanoid() = 0;
    virtual bool IsLooping() = 0;
    // The instance IDs of the clips this motion plays.
    virtual dynamic_array<int32_t> CollectClips() = 0;
    virtual bool IsLegacy() const = 0;
    void AddUser(UserList& user) { m_UserList.AddUser(user); }
    void AddUser(UserListLink& user) { m_UserList.AddUser(user); }
    UserList& GetUserList() { return m_UserList; }
    // Sends the message to every user.
    void NotifyUsers(const MessageDefinition& message);

protected:
    UserList m_UserList;
};

// A link of a runtime user of a clip (a binding of a playing clip). The clip never allocates or
// frees them; it only unlinks them all when it is destroyed.
struct ClipUserNode
{
    ClipUserNode* previous;
    ClipUserNode* next;
};

// What one update's playhead did, for FireEvents: the current and previous times, the speed (only
// its sign counts), whether the final wrap also sends an event at time 0, and the two records
// handed unchanged to each event call.
struct AnimationEventRange
{
    float time = 0.0f;
    float previousTime = 0.0f;
    float speed = 1.0f;
    bool fireStartEventOnWrap = false;
    const void* stateInfo = nullptr;
    const void* clipInfo = nullptr;
};

class AnimationClip;

// The clip's playback and root-motion choices that generation copies into its constant; set in
// code or by the data builder, never read from a file.
struct AnimationClipSettings
{
    PPtr<AnimationClip> additiveReferencePoseClip;
    float additiveReferencePoseTime = 0.0f;
    float startTime = 0.0f;
    float stopTime = 1.0f;
    float orientationOffsetY = 0.0f;
    float level = 0.0f;
    float cycleOffset = 0.0f;
    bool hasAdditiveReferencePose = false;
    bool loopTime = false;
    bool loopBlend = false;
    bool loopBlendOrientation = false;
    bool loopBlendPositionY = false;
    bool loopBlendPositionXZ = false;
    bool keepOriginalOrientation = false;
    bool keepOriginalPositionY = true;
    bool keepOriginalPositionXZ = false;
    bool heightFromFeet = false;
    bool mirror = false;
};

class AnimationClip : public Motion
{
    ZELKO_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // Told when a clip's curves or constant change (with the clip) or when it goes away (null).
    typedef void (*ClipChangedCallback)(AnimationClip* clip, ClipUserNode& users);
    // Sends one event to the target object; the animation module installs it. The event is an
    // entry of the clip's list, which a handler may change: the call copies it before the first
    // handler runs.
    typedef void (*EventCall)(const AnimationEvent& event, Object& target, const void* stateInfo, const void* clipInfo);

    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void SetName(const char* name) override;

    float GetDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetEffectiveSpeed() override;
    bool IsHumanoid() override;
    bool IsLooping() override;
    dynamic_array<int32_t> CollectClips() override;
    bool IsLegacy() const override { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }

    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetUseHighQualityCurve(bool highQuality) { m_UseHighQualityCurve = highQuality; }
    const AnimationClipSettings& GetSettings() const { return m_AnimationClipSettings; }
    void SetSettings(const AnimationClipSettings& settings) { m_AnimationClipSettings = settings; }
    // Whether generation makes motion curves from the root transform's curves.
    bool GetGenerateMotionCurves() const { return m_GenerateMotionCurves; }
    void SetGenerateMotionCurves(bool generate) { m_GenerateMotionCurves = generate; }
    // What the last generation found: a curve of the root transform, and motion curves of its own.
    bool AnimatesRootTransform() const { return m_AnimatesRootTransform; }
    bool HasMotionCurves() const { return m_HasMotionCurves; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    // The clip's time range, cached: the constant's, widened by every curve's keys and the events;
    // (0, 1) when nothing gives one.
    std::pair<float, float> GetRange();

    // The constant only when it was generated with a size: a constant of size 0 counts as none.
    Morvane::animation::ClipMuscleConstant* GetClipConstant() const;
    bool HasClipConstant() const { return GetClipConstant() != nullptr; }
    void EnsureClipConstant();
    void ClearClipConstant();
    uint32_t GetClipConstantSize() const { return m_MuscleClipSize; }
    Morvane::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    void ClearCurves();
    void AddRotationCurve(const AnimationCurveQuat& curve, const core::string& path);
    void AddEulerCurve(const AnimationCurveVec3& curve, const core::string& path);
    void AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path);
    void AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path);
    void AddFloatCurve(const AnimationCurve& curve, const core::string& path, const RTTI* classType, const core::string& attribute,
                       int32_t scriptInstanceID = 0);
    // Curves and events added in code count toward the range from then on.
    void AddPPtrCurve(const PPtrCurve& curve)
    {
        m_PPtrCurves.push_back(curve);
        ForgetRange();
    }
    void AddEvent(const AnimationEvent& event)
    {
        m_Events.push_back(event);
        ForgetRange();
    }
    void ClearEvents()
    {
        m_Events.clear();
        ForgetRange();
    }

    const dynamic_array<QuaternionCurve>& GetRotationCurves() const { return m_RotationCurves; }
    const dynamic_array<Vector3Curve>& GetEulerCurves() const { return m_EulerCurves; }
    const dynamic_array<Vector3Curve>& GetPositionCurves() const { return m_PositionCurves; }
    const dynamic_array<Vector3Curve>& GetScaleCurves() const { return m_ScaleCurves; }
    const dynamic_array<FloatCurve>& GetFloatCurves() const { return m_FloatCurves; }
    const dynamic_array<PPtrCurve>& GetPPtrCurves() const { return m_PPtrCurves; }
    const dynamic_array<AnimationEvent>& GetEvents() const { return m_Events; }
    const AnimationClipBindingConstant& GetBindingConstant() const { return m_ClipBindingConstant; }
    ClipUserNode& GetClipUsers() { return m_ClipUsers; }

    // Sends the events the playhead passed between range.previousTime and range.time, over every
    // loop it crossed, through the installed event call; nothing without one.
    void FireEvents(const AnimationEventRange& range, Object& target);

    // Packs the rotation curves; warns once when a curve starts before time 0.
    void CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& output) const;
    // Unpacks into the rotation curves; a damaged packed curve is left out.
    void DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& input);

    static void SetClipChangedCallback(ClipChangedCallback callback);
    static ClipChangedCallback GetClipChangedCallback();
    static EventCall GetEventCall();
    static void SetEventCall(EventCall call);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    friend void GenerateMuscleClip(AnimationClip& clip, Morvane::animation::ClipMuscleConstant*& constant, uint32_t& size);
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    void RenameOldMotionCurves();
    void NotifyChanged();
    static void InitializeClass();

    Morvane::memory::ChainedAllocator m_Allocator;
    ClipUserNode m_ClipUsers;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    dynamic_array<QuaternionCurve> m_RotationCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_EulerCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_PositionCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_ScaleCurves{kMemAnimation};
    dynamic_array<FloatCurve> m_FloatCurves{kMemAnimation};
    dynamic_array<PPtrCurve> m_PPtrCurves{kMemAnimation};
    dynamic_array<AnimationEvent> m_Events{kMemAnimation};
    bool m_Legacy = false;
    AnimationClipSettings m_AnimationClipSettings;
    bool m_AnimatesRootTransform = false;
    bool m_HasMotionCurves = false;
    bool m_GenerateMotionCurves = false;
    Morvane::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    // The range is worked out again on the next GetRange.
    void ForgetRange();
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    AABB m_Bounds;
};

// Builds the clip's runtime constant from its curves and settings into the clip's allocator,
// replacing whatever it held: none for a legacy clip, the empty constant of size 0 for a clip
// without usable curves or events (or whose storage does not fit the runtime clip, with an error).
// constant and size receive the result (the clip's own constant fields when called through
// EnsureClipConstant).
void GenerateMuscleClip(AnimationClip& clip, Morvane::animation::ClipMuscleConstant*& constant, uint32_t& size);

namespace Morvane::animation
{
struct AnimationSet;
}
// The reference clip's values at time, placed where this constant's curves expect them (through
// the set of this clip and the reference, in that order), into m_ValueArrayReferencePose.
void FillReferencePose(Morvane::animation::ClipMuscleConstant& constant, const Morvane::animation::ClipMuscleConstant& reference,
                       const Morvane::animation::AnimationSet& set, RuntimeBaseAllocator& allocator, float time);

// The motion curves of a root transform curve, appended to list: "MotionT.x/y/z" from a position
// curve, "MotionQ.x/y/z/w" from a rotation curve or from an Euler curve sampled at rate (without
// sign jumps, smooth tangents).
struct NamedFloatCurve
{
    const char* name;
    AnimationCurve curve;
};
void MakePositionMotionCurves(dynamic_array<NamedFloatCurve>& list, const AnimationCurveVec3& curve);
void MakeRotationMotionCurves(dynamic_array<NamedFloatCurve>& list, const AnimationCurveQuat& curve);
void MakeEulerMotionCurves(dynamic_array<NamedFloatCurve>& list, const AnimationCurveVec3& curve, float rate);
