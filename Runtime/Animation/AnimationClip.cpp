/*
 * Keeps an animation clip in two forms, keyframe curves with events and one runtime constant built
 * from them in the clip's own allocator, and serializes both. EnsureClipConstant builds the
 * constant on demand through GenerateMuscleClip, which feeds the curves and derived root motion to
 * a builder, then applies the settings and an optional additive reference pose. GetRange caches
 * the time span, which the curve adders and change notices drop. Changes and destruction reach
 * users by a message and by an installed callback that gets the clip's linked list of users.
 * FireEvents sends the events lying between two playback times.
 */
#include "Runtime/Animation/AnimationClip.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Animation/AnimationEventCall.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Morvane/ClipRootMotion.h"
#include "Runtime/Animation/MuscleClipBuilder.h"
#include "Runtime/Animation/Morvane/MuscleBindingNames.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Motion::s_TypeRecord;
RTTI AnimationClip::s_TypeRecord;
MessageDefinition kDidModifyMotion("OnDidModifyMotion", 0);
MessageDefinition kDidDeleteMotion("OnDidDeleteMotion", 0);

namespace
{
namespace anim = Morvane::animation;

// Installed by the animation module; plain pointers set at start-up and shutdown on the main thread.
AnimationClip::ClipChangedCallback s_ClipChanged = nullptr;
AnimationClip::EventCall s_EventCall = nullptr;

// Infinity as start and minus infinity as stop form an empty range that the first real times
// replace: widening it by 0.5 and 2 gives exactly 0.5 to 2. The same pair in m_CachedRange marks
// the range as not computed.
constexpr float kNotComputedStart = std::numeric_limits<float>::infinity();
constexpr float kNotComputedStop = -std::numeric_limits<float>::infinity();
// The class the old root-motion curves were keyed on.
constexpr int32_t kAnimatorClassID = 95;
// Muscle-binding indices 0-13 are the motion and root channels, which any clip may carry.
constexpr int32_t kLastRootChannel = 13;
// Must stay one above kLastRootChannel: IsHumanoid uses this bound on a built constant and the
// other on float curves, and both have to give the same split.
constexpr size_t kFirstHumanIndex = 14;

// Comparisons with NaN are false, so a NaN bound leaves the range as it was.
void Widen(std::pair<float, float>& range, float start, float stop)
{
    range.first = start < range.first ? start : range.first;
    range.second = stop > range.second ? stop : range.second;
}

// Reads just the first and last key, so it relies on keys in ascending time. Curves without keys
// are skipped, as they have no element 0 to read.
template<class Curve>
void WidenByCurves(std::pair<float, float>& range, const dynamic_array<Curve>& curves)
{
    for (const Curve& c : curves)
        if (c.curve.GetKeyCount() > 0)
            Widen(range, c.curve.m_Curve[0].time, c.curve.m_Curve[c.curve.GetKeyCount() - 1].time);
}

// A constant's default pointees, so that a written stream never lacks a record.
void GiveDefaultPointees(anim::ClipMuscleConstant& constant, RuntimeBaseAllocator& allocator)
{
    if (constant.m_Clip.IsNull())
        constant.m_Clip.Set(anim::Clip::CreateForTransfer(&allocator));
    // The two levels are tested apart, since a clip may be present without its value binding.
    // Pointees that exist are kept.
    anim::Clip* clip = constant.m_Clip.Get();
    if (clip != nullptr && clip->m_Binding.IsNull())
        clip->m_Binding.Set(anim::ValueArrayConstant::CreateForTransfer(&allocator));
}
} // namespace

void Motion::NotifyUsers(const MessageDefinition& message)
{
    MessageData none;
    m_UserList.SendMessage(message, none);
}

void Motion::CleanupBeforeDestroy()
{
    // The list is emptied before the base teardown, so a derived class has to send its deletion
    // message before calling up to here.
    m_UserList.Clear();
    Super::CleanupBeforeDestroy();
}

AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode) : Motion(label, mode), m_Allocator(4096, label)
{
    // The user list is circular with this member as its sentinel, so an empty list is the node
    // linked to itself both ways.
    m_ClipUsers.previous = &m_ClipUsers;
    m_ClipUsers.next = &m_ClipUsers;
}

AnimationClip::~AnimationClip()
{
    // The constant and what it points to live in m_Allocator, so resetting that releases them and
    // there is no separate delete.
    ClearClipConstant();
}

void AnimationClip::SetClipChangedCallback(ClipChangedCallback callback)
{
    s_ClipChanged = callback;
}

AnimationClip::ClipChangedCallback AnimationClip::GetClipChangedCallback()
{
    return s_ClipChanged;
}

AnimationClip::EventCall AnimationClip::GetEventCall()
{
    return s_EventCall;
}

void AnimationClip::SetEventCall(EventCall call)
{
    s_EventCall = call;
}

// The order matters: the callback runs while the user nodes are still linked and gets a null clip,
// then the nodes are detached, then the deletion message goes out, and the base class empties the
// message list last.
void AnimationClip::CleanupBeforeDestroy()
{
    if (s_ClipChanged != nullptr)
        s_ClipChanged(nullptr, m_ClipUsers);
    // The successor is read before the links are cleared, or the walk would end at its first node.
    // Detached nodes keep null links, so a user that outlives the clip holds no pointer into it.
    // The null test ends the walk at a chain that is not closed.
    for (ClipUserNode* node = m_ClipUsers.next; node != nullptr && node != &m_ClipUsers;)
    {
        ClipUserNode* next = node->next;
        node->previous = nullptr;
        node->next = nullptr;
        node = next;
    }
    // Closes the sentinel on itself again, so the list is valid and empty before the deletion
    // message goes out.
    m_ClipUsers.previous = &m_ClipUsers;
    m_ClipUsers.next = &m_ClipUsers;
    NotifyUsers(kDidDeleteMotion);
    Super::CleanupBeforeDestroy();
}

void AnimationClip::NotifyChanged()
{
    NotifyUsers(kDidModifyMotion);
    ForgetRange();
    // Gets the clip itself, where destruction passes null; that is how the callback tells a
    // changed clip from a dying one.
    if (s_ClipChanged != nullptr)
        s_ClipChanged(this, m_ClipUsers);
}

void AnimationClip::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Loading fills the curve arrays directly instead of through the adders, so a range cached
    // earlier has to be dropped here.
    NotifyChanged();
}

void AnimationClip::SetName(const char* name)
{
    // A copy, because the base call may replace the text that GetName returns. An unchanged name
    // sends nothing, and a changed one sends just the message: no curve has moved, so the range
    // and the clip callback are left alone.
    const core::string previous(GetName());
    Super::SetName(name);
    if (previous != GetName())
        NotifyUsers(kDidModifyMotion);
}

// Reads the constant as it stands and does not generate one: the result is 0 until loading or
// EnsureClipConstant has supplied it.
float AnimationClip::GetDuration()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(m_MuscleClip->m_AverageSpeed.x, m_MuscleClip->m_AverageSpeed.y, m_MuscleClip->m_AverageSpeed.z);
}

// Scales the linear speed by one plus the square of half the angular speed: speed 2 with angular
// speed 1 gives 2 * (1 + 0.25) = 2.5. A clip that turns on the spot still gives 0.
float AnimationClip::GetEffectiveSpeed()
{
    const Vector3f v = GetAverageSpeed();
    const float s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const double halfTurn = double(GetAverageAngularSpeed()) / 2.0;
    return float(double(s) * (1.0 + halfTurn * halfTurn));
}

// With a constant, a used slot (not -1) from the first human index on decides. Without one, the
// animator float curves are looked up by the CRC of their attribute; an unknown attribute yields
// -1, which fails the comparison and so does not count as human.
bool AnimationClip::IsHumanoid()
{
    if (m_MuscleClip != nullptr)
    {
        for (size_t i = kFirstHumanIndex; i < anim::ClipMuscleConstant::kIndexCount; ++i)
            if (m_MuscleClip->m_IndexArray[i] != -1)
                return true;
        return false;
    }
    for (const FloatCurve& c : m_FloatCurves)
    {
        if (c.classID == nullptr || c.classID->persistentTypeID != kAnimatorClassID)
            continue;
        const uint32_t key = ComputeCRC32(c.attribute.c_str(), c.attribute.size());
        if (anim::FindMuscleBindingIndex(key) > kLastRootChannel)
            return true;
    }
    return false;
}

bool AnimationClip::IsLooping()
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

dynamic_array<int32_t> AnimationClip::CollectClips()
{
    dynamic_array<int32_t> clips(kMemDynamicArray);
    clips.push_back(GetInstanceID());
    return clips;
}

// Collects the span of the constant, the curves and the events, and keeps it until ForgetRange.
// Code that edits curves or events without an adder has to call ForgetRange or NotifyChanged
// itself.
std::pair<float, float> AnimationClip::GetRange()
{
    // One bound away from its marker is enough to count as computed.
    if (m_CachedRange.first != kNotComputedStart || m_CachedRange.second != kNotComputedStop)
        return m_CachedRange;
    std::pair<float, float> range(kNotComputedStart, kNotComputedStop);
    // For a clip that is not legacy the constant's times are the starting point and curves can
    // only widen them: a constant of 0 to 1 with a curve up to 2 gives 0 to 2. Legacy clips are
    // measured by curves and events alone.
    if (!m_Legacy && m_MuscleClip != nullptr)
        range = {m_MuscleClip->m_StartTime, m_MuscleClip->m_StopTime};
    WidenByCurves(range, m_RotationCurves);
    WidenByCurves(range, m_EulerCurves);
    WidenByCurves(range, m_PositionCurves);
    WidenByCurves(range, m_ScaleCurves);
    WidenByCurves(range, m_FloatCurves);
    // The last object reference holds one frame; a rate that is not positive and finite counts
    // as the builder's 30 per second, as in generation.
    const float frame = m_SampleRate > 0.0f && std::isfinite(m_SampleRate) ? 1.0f / m_SampleRate : 1.0f / 30.0f;
    // At 10 samples per second a last reference at 2 s ends the range at 2.1 s, so that reference
    // is shown for a frame and not cut off at its own key.
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            Widen(range, c.curve[0].time, c.curve[c.curve.size() - 1].time + frame);
    // Takes the first and last event as the extremes, so events must be sorted by time. The finite
    // test is needed because an infinite time would pass the comparison and stretch the range
    // without end.
    if (!m_Events.empty())
    {
        const float first = m_Events[0].time;
        const float last = m_Events[m_Events.size() - 1].time;
        if (std::isfinite(first))
            range.first = first < range.first ? first : range.first;
        if (std::isfinite(last))
            range.second = last > range.second ? last : range.second;
    }
    // Nothing had a time, as in an empty clip. One second stands in, so callers get finite bounds
    // and a length above zero.
    if (range.first == kNotComputedStart && range.second == kNotComputedStop)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

// The window is half open: forward it sends events after t0 up to and including t1, backward from
// t1 up to but not including t0. Going from 0 to 0.5 thus sends an event at 0.5 but not one at 0,
// and two adjoining steps do not send a boundary event twice. Events must be sorted by time, since
// both walks stop early.
void AnimationClip::FireEvents(const AnimationEventRange& range, Object& target)
{
    const float t0 = range.previousTime;
    const float t1 = range.time;
    if (t1 == t0 || m_Events.empty() || s_EventCall == nullptr)
        return;
    const bool forward = t1 > t0;
    // The sign bit also catches -0.0, which a comparison with zero would let through.
    if (forward && std::signbit(range.speed))
        return;
    const double d = GetDuration();
    // Passes over the loops the current time has reached, counted in 64 bits: pass i holds the
    // events at d * i + their time (forward) or their time - d * i (backward).
    int64_t lastPass = 0;
    // One pass is enough while t1 lies inside the first loop, the clip does not loop, or there is
    // no length to divide by. Otherwise, with d = 2 and t1 = 5, trunc(2.5) gives a last pass of 2.
    if (!(t1 < d || !IsLooping() || d == 0.0))
    {
        const double passes = std::trunc(double(t1) / d);
        // Written as negated comparisons so that a NaN quotient returns too. The upper limit lies
        // below the largest 64-bit integer, which keeps the cast that follows defined.
        if (!(passes >= 0.0) || !(passes < 9.0e18))
            return;
        lastPass = int64_t(passes);
    }
    // A handler may add or clear this clip's events: both walks go by index over the live list,
    // read an entry only while it is in range, and keep nothing of it across a call.
    if (forward)
    {
        // Passes whose every event lies at or before t0 send nothing, so the walk begins at the
        // loop that holds t0 less the latest event time.
        float latest = 0.0f;
        for (const AnimationEvent& event : m_Events)
            latest = std::isfinite(event.time) && event.time > latest ? event.time : latest;
        int64_t firstPass = 0;
        if (lastPass > 0)
        {
            // With d = 2, t0 = 101 and a latest event at 1.5, floor(99.5 / 2) starts the walk at
            // pass 49; pass 48 ended at 97.5 and had nothing left to send. The value is held to
            // lastPass before the cast, and a negative one becomes 0.
            const double skipped = std::floor((double(t0) - double(latest)) / d);
            firstPass = skipped > 0.0 ? (skipped < double(lastPass) ? int64_t(skipped) : lastPass) : 0;
        }
        for (int64_t i = firstPass; i <= lastPass; ++i)
        {
            // An event at time 0 in the newest loop falls on the wrap itself. With d = 2 and a
            // step from 1.9 to 2.1 it maps to 2.0 and is sent only when fireStartEventOnWrap is
            // set. A walk with a single pass is not affected.
            const bool finalOfMany = i == lastPass && lastPass >= 1;
            for (size_t e = 0; e < m_Events.size(); ++e)
            {
                const float time = m_Events[e].time;
                if (finalOfMany && time == 0.0f && !range.fireStartEventOnWrap)
                    continue;
                const double t = d * double(i) + double(time);
                // Later entries of this pass lie later still, so the pass can end here.
                if (t > double(t1))
                    break;
                if (t > double(t0))
                    s_EventCall(m_Events[e], target, range.stateInfo, range.clipInfo);
            }
        }
        return;
    }
    // Backward, pass i ends at d - d * i; from the third pass on that lies below t1 (which is at
    // least d whenever there are several), so those passes send nothing.
    const int64_t backwardPasses = lastPass < 1 ? lastPass : 1;
    for (int64_t i = 0; i <= backwardPasses; ++i)
    {
        // The test happens before the decrement, so the unsigned index stops at 0 and does not
        // wrap round inside the body.
        for (size_t e = m_Events.size(); e-- > 0;)
        {
            if (e >= m_Events.size())
            {
                // The list shrank under a handler: go on from its new last entry.
                if (m_Events.empty())
                    return;
                // One past the last entry, because the loop condition decrements before the body
                // runs again.
                e = m_Events.size();
                continue;
            }
            const double t = double(m_Events[e].time) - d * double(i);
            if (t >= double(t1) && t < double(t0))
                s_EventCall(m_Events[e], target, range.stateInfo, range.clipInfo);
            // Tests the local t and not the entry, which the handler may just have removed.
            if (t <= double(t1))
                break;
        }
    }
}

// Hides the placeholder that GenerateMuscleClip leaves when there is nothing to play: its pointer
// is set but its size is 0, so callers get null for it.
anim::ClipMuscleConstant* AnimationClip::GetClipConstant() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

// Tests the pointer and not the size, so a clip with nothing to play is generated once and keeps
// its placeholder until ClearClipConstant. A legacy clip stays null and returns early from
// generation on each call.
void AnimationClip::EnsureClipConstant()
{
    if (m_MuscleClip == nullptr)
        GenerateMuscleClip(*this, m_MuscleClip, m_MuscleClipSize);
}

// Whatever came from m_Allocator goes with the reset, the reference pose included, so a pointer
// got from GetClipConstant must not be kept across this call. The bindings are cleared along with
// it because they were filled for that constant.
void AnimationClip::ClearClipConstant()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_Allocator.Reset();
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
}

// Events stay. The constant goes too, since it was built from these curves, and users are told
// last, when the clip is already empty.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClearClipConstant();
    NotifyChanged();
}

void AnimationClip::ForgetRange()
{
    m_CachedRange = {kNotComputedStart, kNotComputedStop};
}

// The adders append without looking for a curve already on the same path, and drop just the cached
// range. They send no notice, and a constant that is already built keeps its content until it is
// cleared and generated again.
void AnimationClip::AddRotationCurve(const AnimationCurveQuat& curve, const core::string& path)
{
    m_RotationCurves.push_back(QuaternionCurve{curve, path});
    ForgetRange();
}

void AnimationClip::AddEulerCurve(const AnimationCurveVec3& curve, const core::string& path)
{
    m_EulerCurves.push_back(Vector3Curve{curve, path});
    ForgetRange();
}

void AnimationClip::AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path)
{
    m_PositionCurves.push_back(Vector3Curve{curve, path});
    ForgetRange();
}

void AnimationClip::AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path)
{
    m_ScaleCurves.push_back(Vector3Curve{curve, path});
    ForgetRange();
}

void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const core::string& path, const RTTI* classType, const core::string& attribute,
                                  int32_t scriptInstanceID)
{
    FloatCurve added;
    added.curve = curve;
    added.path = path;
    added.classID = classType;
    added.attribute = attribute;
    added.script = PPtr<MonoScript>(scriptInstanceID);
    m_FloatCurves.push_back(added);
    ForgetRange();
}

void AnimationClip::CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& output) const
{
    // One packed entry per curve at the same index, including curves without keys.
    output.resize_initialized(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        output[i].CompressQuaternionCurve(curve);
        // Looks at the first key alone, which is the earliest when keys are sorted. The small
        // tolerance lets rounding noise such as -0.000001 pass, and the flag limits the message to
        // one per call however many curves are affected.
        if (!warned && curve.curve.GetKeyCount() > 0 && curve.curve.m_Curve[0].time < -0.00001f)
        {
            warned = true;
            LogStringObject(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time keys are not supported in compressed animation clips!",
                                   GetName())
                                .c_str(),
                            GetInstanceID());
        }
    }
}

// Replaces the present curves. An entry that fails to unpack is left out, so the result can be
// shorter than the input and indices need not match.
void AnimationClip::DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& input)
{
    m_RotationCurves.clear();
    m_RotationCurves.reserve(input.size());
    for (const CompressedAnimationCurve& packed : input)
    {
        QuaternionCurve curve;
        if (packed.DecompressQuaternionCurve(curve))
            m_RotationCurves.push_back(curve);
    }
}

void AnimationClip::RenameOldMotionCurves()
{
    static const char* const kOld[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    static const char* const kNew[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
    for (FloatCurve& c : m_FloatCurves)
    {
        if (c.classID == nullptr || c.classID->persistentTypeID != kAnimatorClassID)
            continue;
        // The two tables are paired by index, so their entries must keep the same order:
        // "MotionQ.x" at index 3 becomes "RootQ.x" at index 3.
        for (size_t i = 0; i < sizeof(kOld) / sizeof(kOld[0]); ++i)
            if (c.attribute == kOld[i])
            {
                c.attribute = kNew[i];
                break;
            }
    }
}

// A compressed clip sends an empty plain array and its curves in packed form; an uncompressed one
// does the reverse. Outside the early returns both fields are transferred in either case, so the
// stored layout does not depend on the flag.
template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    constexpr int kKind = TransferFunction::kTransferKind;
    // A scan for references gains nothing from packed rotations, so it skips that field for
    // compressed clips. The remap pass below returns before either field for the same reason.
    const bool leaveOutPacked = m_Compressed && (transfer.GetFlags() & kTransferReferenceScan) != 0;
    dynamic_array<QuaternionCurve> unused(kMemTempAlloc);
    dynamic_array<CompressedAnimationCurve> packed(kMemTempAlloc);
    if constexpr (kKind == kTransferKindPPtrRemap)
        return;
    else if constexpr (kKind == kTransferKindBinaryWrite)
    {
        // Packing is done for a real write alone; other kinds pass the empty array and save the
        // work.
        if (m_Compressed && !leaveOutPacked)
            CompressRotationCurves(packed);
    }
    // Transfer has handled m_Compressed before this call, so a read already knows here which array
    // to fill.
    transfer.Transfer(m_Compressed ? unused : m_RotationCurves, "m_RotationCurves", kMetaBit0);
    transfer.Align();
    if (leaveOutPacked)
        return;
    transfer.Transfer(packed, "m_CompressedRotationCurves", kMetaBit0);
    bool packedStored = true;
    // A tolerant read may find no packed field. Without this test the empty array would go to
    // DecompressRotationCurves, which would clear the rotation curves.
    if constexpr (kKind == kTransferKindSafeRead)
        packedStored = transfer.DidReadLastField();
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        if (m_Compressed && packedStored)
            DecompressRotationCurves(packed);
    }
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    constexpr int kKind = TransferFunction::kTransferKind;
    void* const userData = transfer.GetUserData();
    // Lends the clip's allocator to the nested transfers through the user data, so what they
    // allocate while reading lives as long as the constant. The previous value is put back at the
    // end.
    transfer.SetUserData(&m_Allocator);
    if constexpr (kKind == kTransferKindTypeTree)
    {
        // Described from a default constant whose pointees come from an allocator of this pass.
        Morvane::memory::ChainedAllocator scratch(4096, kMemTempAlloc);
        // The scratch allocator ends with this branch while the user data still points at it, so
        // the restore at the end of the function must come before any further transfer.
        transfer.SetUserData(&scratch);
        transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
        anim::ClipMuscleConstant* prototype = anim::ClipMuscleConstant::CreateForTransfer(&scratch);
        transfer.Transfer(*prototype, "m_MuscleClip");
    }
    else if constexpr (kKind == kTransferKindPPtrRemap)
    {
        // The constant holds no object references.
    }
    else
    {
        // The size goes first because a read needs it to reserve the block that the constant is
        // then read into.
        transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
        // A clip that already holds a constant transfers straight into it. Otherwise a default one
        // is made, which also gives a write something to store when the clip was never generated.
        if (m_MuscleClip == nullptr)
        {
            Morvane::memory::ReserveStoredBlob(transfer, m_Allocator, m_MuscleClipSize);
            m_MuscleClip = anim::ClipMuscleConstant::CreateForTransfer(&m_Allocator);
        }
        if constexpr (kKind == kTransferKindBinaryWrite)
            GiveDefaultPointees(*m_MuscleClip, m_Allocator);
        transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
    }
    transfer.SetUserData(userData);
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    constexpr bool kTolerant = TransferFunction::kTransferKind == kTransferKindSafeRead;
    Super::Transfer(transfer);
    // The order of the fields from here on is the stored layout. A change to it needs a higher
    // version and a branch for older data, like those for versions 4 and 5 below.
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kMetaBit4);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kMetaBit4);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kMetaBit0);
    transfer.Align();
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kMetaBit0);
    transfer.Align();
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kMetaBit0);
    transfer.Align();
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kMetaBit0);
    transfer.Align();
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kMetaBit0);
    transfer.Align();
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    // Goes through a 32-bit local, so the stored width does not depend on the member's type; it is
    // copied back only when reading.
    int32_t wrapMode = m_WrapMode;
    transfer.Transfer(wrapMode, "m_WrapMode");
    if constexpr (TransferFunction::kIsReading)
        m_WrapMode = wrapMode;
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (kTolerant)
    {
        // The float curves must have been read by now, while the muscle constant follows further
        // down. On a newly loaded clip IsHumanoid therefore judges by those curves.
        if (transfer.IsStoredVersionAtMost(4) && !IsHumanoid())
            RenameOldMotionCurves();
        if (transfer.IsStoredVersionAtMost(5))
        {
            // Data up to version 5 decides legacy by this field, which overrides the flag read
            // above: a missing field or 1 gives legacy, and a stored 2 does not.
            int32_t animationType = 0;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = !transfer.DidReadLastField() || animationType == 1;
        }
    }
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kMetaBit0);
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(AnimationClip)

namespace
{
constexpr float kBuilderSampleRate = 30.0f;

void AddMotionKey(AnimationCurve& curve, float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    curve.AddKey(key);
}

// Returns either the input itself or a resampled copy owned by baked, so the reference is good
// until DeleteBaked or until the source changes. The list holds pointers, so its growth does not
// move earlier copies. If resampling fails, the copy takes the curve as it is.
template<class Curve>
const Curve& BakedIfWeighted(const Curve& curve, float rate, dynamic_array<Curve*>& baked)
{
    if (!curve.HasWeightedKeys())
        return curve;
    Curve* copy = ZELKO_NEW(Curve, kMemTempAlloc)();
    baked.push_back(copy);
    if (!const_cast<Curve&>(curve).ResampleWeightedSegments(*copy, rate))
        *copy = curve;
    return *copy;
}

template<class Curve>
void DeleteBaked(dynamic_array<Curve*>& baked)
{
    for (Curve* curve : baked)
        ZELKO_DELETE(curve, kMemTempAlloc);
    baked.clear();
}

// Copies width floats of the reference's output into the pose where both indices have room.
void CopyReferenceFloats(const float* source, uint32_t sourceCount, int32_t from, float* pose, uint32_t poseCount, int32_t to, uint32_t width)
{
    // The sums are made in 64 bits so that they cannot wrap. It copies the whole width or nothing:
    // 3 floats from index 5 of 7 would need 8 and are skipped. A negative index means the clip
    // does not animate the value.
    if (from < 0 || to < 0 || uint64_t(from) + width > sourceCount || uint64_t(to) + width > poseCount)
        return;
    memcpy(pose + to, source + from, width * sizeof(float));
}

// A missing table reads as -1, which CopyReferenceFloats takes as not animated.
int32_t TableEntry(const int16_t* table, uint32_t index)
{
    return table == nullptr ? -1 : table[index];
}
} // namespace

// Samples the reference clip at the given time and lays its values out in the order of this clip's
// own curves. The set must hold this clip first and the reference second, since its shared value
// list is what pairs the two. Curves the reference does not animate keep 0.
void FillReferencePose(anim::ClipMuscleConstant& constant, const anim::ClipMuscleConstant& reference, const anim::AnimationSet& set,
                       RuntimeBaseAllocator& allocator, float time)
{
    const anim::Clip* referenceClip = reference.m_Clip.Get();
    const uint32_t n = constant.m_ValueArrayCount;
    // Cleared first, so that each early return leaves a constant without a pose and not with an
    // old one.
    constant.m_ValueArrayReferencePoseCount = 0;
    constant.m_ValueArrayReferencePose.Set(nullptr);
    if (referenceClip == nullptr || n == 0 || set.clipCount < 2 || set.values == nullptr)
        return;
    float* pose = allocator.AllocateArray<float>(n, 4);
    if (pose == nullptr)
        return;
    memset(pose, 0, n * sizeof(float));
    // Attached before the reference is sampled, so if the sampling memory cannot be made or the
    // reference has no curves, the constant keeps a pose of zeros with the full count.
    constant.m_ValueArrayReferencePose.Set(pose);
    constant.m_ValueArrayReferencePoseCount = n;

    Morvane::memory::HeapAllocator temporary(kMemTempAlloc);
    anim::ClipMemory* memory = anim::CreateClipMemory(*referenceClip, temporary);
    anim::ClipOutput* output = anim::CreateClipOutput(*referenceClip, temporary);
    const uint32_t sourceCount = anim::GetClipCurveCount(*referenceClip);
    if (memory != nullptr && output != nullptr && sourceCount != 0)
    {
        anim::EvaluateClip(*referenceClip, anim::ClipInput{time}, *memory, *output);
        const float* source = output->values;
        const anim::AnimationSetClip& mine = set.clips[0];
        const anim::AnimationSetClip& theirs = set.clips[1];
        const anim::ValueConstant* values = set.values->m_ValueArray.Get();
        for (uint32_t v = 0; v < set.values->m_Count; ++v)
        {
            // An index into the tables of the value's own type, so the same number can occur under
            // position and scale and mean different properties.
            const uint32_t k = values[v].m_Index;
            switch (values[v].m_Type)
            {
                case anim::kPositionType:
                    CopyReferenceFloats(source, sourceCount, TableEntry(theirs.positionCurve, k), pose, n, TableEntry(mine.positionCurve, k), 3);
                    break;
                case anim::kScaleType:
                    CopyReferenceFloats(source, sourceCount, TableEntry(theirs.scaleCurve, k), pose, n, TableEntry(mine.scaleCurve, k), 3);
                    break;
                case anim::kFloatType:
                    CopyReferenceFloats(source, sourceCount, TableEntry(theirs.floatCurve, k), pose, n, TableEntry(mine.floatCurve, k), 1);
                    break;
                case anim::kQuaternionType:
                {
                    const int32_t myQuaternion = TableEntry(mine.quaternionCurve, k), myEuler = TableEntry(mine.eulerCurve, k);
                    const int32_t theirQuaternion = TableEntry(theirs.quaternionCurve, k), theirEuler = TableEntry(theirs.eulerCurve, k);
                    // Only a rotation each clip animates one way.
                    if ((myQuaternion >= 0 && myEuler >= 0) || (theirQuaternion >= 0 && theirEuler >= 0))
                        break;
                    if (myQuaternion >= 0 && theirQuaternion >= 0)
                        CopyReferenceFloats(source, sourceCount, theirQuaternion, pose, n, myQuaternion, 4);
                    else if (myEuler >= 0 && theirEuler >= 0)
                        CopyReferenceFloats(source, sourceCount, theirEuler, pose, n, myEuler, 3);
                    else if (myEuler >= 0 && theirQuaternion >= 0 && uint64_t(theirQuaternion) + 4 <= sourceCount && uint64_t(myEuler) + 3 <= n)
                    {
                        // Four floats become three here, so the source and target widths were
                        // checked separately in the condition above.
                        const float* q = source + theirQuaternion;
                        // The Euler side sets the rotation order: this clip's when its own curve
                        // is Euler, the reference's in the opposite case below.
                        const Vector3f e = QuaternionToEuler(Quaternionf(q[0], q[1], q[2], q[3]), mine.eulerOrder[k]);
                        pose[myEuler] = e.x, pose[myEuler + 1] = e.y, pose[myEuler + 2] = e.z;
                    }
                    else if (myQuaternion >= 0 && theirEuler >= 0 && uint64_t(theirEuler) + 3 <= sourceCount && uint64_t(myQuaternion) + 4 <= n)
                    {
                        const float* e = source + theirEuler;
                        const Quaternionf q = EulerToQuaternion(Vector3f(e[0], e[1], e[2]), theirs.eulerOrder[k]);
                        pose[myQuaternion] = q.x, pose[myQuaternion + 1] = q.y, pose[myQuaternion + 2] = q.z, pose[myQuaternion + 3] = q.w;
                    }
                    break;
                }
                default:
                    break;
            }
        }
        // The muscle and root channels are paired by slot instead of through the value list, one
        // float each; a slot that is -1 on either side is skipped.
        for (size_t i = 0; i < anim::ClipMuscleConstant::kIndexCount; ++i)
            CopyReferenceFloats(source, sourceCount, reference.m_IndexArray[i], pose, n, constant.m_IndexArray[i], 1);
    }
    anim::DestroyClipOutput(output, temporary);
    anim::DestroyClipMemory(memory, temporary);
}

namespace
{
// Settings into the constant, then the precomputations.
void FinishClipConstant(const AnimationClipSettings& settings, bool isHumanoid, anim::ClipMuscleConstant& constant)
{
    // The settings' times replace the range the builder was given, so a clip set to 0.5 to 2 has a
    // duration of 1.5 even if its curves run longer. They have to be in place before the
    // precomputations, which work on this constant.
    constant.m_StartTime = settings.startTime;
    constant.m_StopTime = settings.stopTime;
    constant.m_OrientationOffsetY = settings.orientationOffsetY;
    constant.m_Level = settings.level;
    constant.m_CycleOffset = settings.cycleOffset;
    constant.m_LoopTime = settings.loopTime;
    constant.m_LoopBlend = settings.loopBlend;
    constant.m_LoopBlendOrientation = settings.loopBlendOrientation;
    constant.m_LoopBlendPositionY = settings.loopBlendPositionY;
    constant.m_LoopBlendPositionXZ = settings.loopBlendPositionXZ;
    constant.m_KeepOriginalOrientation = settings.keepOriginalOrientation;
    constant.m_KeepOriginalPositionY = settings.keepOriginalPositionY;
    constant.m_KeepOriginalPositionXZ = settings.keepOriginalPositionXZ;
    constant.m_HeightFromFeet = settings.heightFromFeet;
    constant.m_Mirror = settings.mirror;
    anim::PrecomputeClipStartStop(constant, isHumanoid);
    anim::PrecomputeClipAverageSpeed(constant, anim::kAverageSpeedIntervals);
}
} // namespace

namespace
{
// An additive clip measures itself against its reference clip's values at the reference time.
void FinishAdditiveReference(AnimationClip& clip, anim::ClipMuscleConstant& constant)
{
    const AnimationClipSettings& settings = clip.GetSettings();
    if (!settings.hasAdditiveReferencePose)
        return;
    // Loaded if needed.
    Object* object = Object::IDToPointer(settings.additiveReferencePoseClip.GetInstanceID());
    // The ID may name an object of another class or none; either leaves the clip without a
    // reference pose.
    AnimationClip* reference = object != nullptr && object->Is<AnimationClip>() ? static_cast<AnimationClip*>(object) : nullptr;
    if (reference == nullptr)
        return;
    // A clip that is its own reference already has its constant here.
    reference->EnsureClipConstant();
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    dynamic_array<AnimationClip*> pair(kMemTempAlloc);
    // The order is fixed by FillReferencePose, which reads entry 0 as the clip itself and entry 1
    // as its reference.
    pair.push_back(&clip);
    pair.push_back(reference);
    AnimationSetBindings* set = BuildAnimationSet(pair, heap);
    const anim::ClipMuscleConstant* referenceConstant = reference->GetClipConstant();
    if (set != nullptr && referenceConstant != nullptr)
        FillReferencePose(constant, *referenceConstant, *set->set, clip.GetAllocator(), settings.additiveReferencePoseTime);
    // The set can go at once, because the pose was allocated from the clip's own allocator and not
    // from this heap.
    ReleaseAnimationSetBindings(set, heap);
}
} // namespace

// Splits one vector curve into three named scalar curves with the same key times and slopes.
// Weights are not carried over, so weighted curves have to be baked beforehand.
void MakePositionMotionCurves(dynamic_array<NamedFloatCurve>& list, const AnimationCurveVec3& curve)
{
    static const char* const kNames[3] = {"MotionT.x", "MotionT.y", "MotionT.z"};
    // The list may already hold other motion curves, so the new ones are addressed from this
    // index. Indices stay valid when push_back moves the storage, where references would not.
    const size_t first = list.size();
    for (const char* name : kNames)
        list.push_back(NamedFloatCurve{name, AnimationCurve()});
    for (const KeyframeTpl<Vector3f>& key : curve.m_Curve)
    {
        AddMotionKey(list[first].curve, key.time, key.value.x, key.inSlope.x, key.outSlope.x);
        AddMotionKey(list[first + 1].curve, key.time, key.value.y, key.inSlope.y, key.outSlope.y);
        AddMotionKey(list[first + 2].curve, key.time, key.value.z, key.inSlope.z, key.outSlope.z);
    }
}

// The same split as for positions, with four components. The keys are copied as they stand,
// without normalizing or sign changes.
void MakeRotationMotionCurves(dynamic_array<NamedFloatCurve>& list, const AnimationCurveQuat& curve)
{
    static const char* const kNames[4] = {"MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    const size_t first = list.size();
    for (const char* name : kNames)
        list.push_back(NamedFloatCurve{name, AnimationCurve()});
    for (const KeyframeTpl<Quaternionf>& key : curve.m_Curve)
    {
        AddMotionKey(list[first].curve, key.time, key.value.x, key.inSlope.x, key.outSlope.x);
        AddMotionKey(list[first + 1].curve, key.time, key.value.y, key.inSlope.y, key.outSlope.y);
        AddMotionKey(list[first + 2].curve, key.time, key.value.z, key.inSlope.z, key.outSlope.z);
        AddMotionKey(list[first + 3].curve, key.time, key.value.w, key.inSlope.w, key.outSlope.w);
    }
}

// Euler keys cannot be split into quaternion components one by one, so the curve is sampled at the
// given rate and each sample converted. The rate must be positive and finite, which
// GenerateMuscleClip ensures. A curve without keys still adds its four curves, left empty.
void MakeEulerMotionCurves(dynamic_array<NamedFloatCurve>& list, const AnimationCurveVec3& curve, float rate)
{
    static const char* const kNames[4] = {"MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    const size_t first = list.size();
    for (const char* name : kNames)
        list.push_back(NamedFloatCurve{name, AnimationCurve()});
    if (curve.GetKeyCount() == 0)
        return;
    const float a = curve.GetKey(0).time, b = curve.GetKey(curve.GetKeyCount() - 1).time;
    // One sample per started frame plus the first: 0 to 1 s at 30 gives 31 keys, and 0 to 1.01 s
    // gives ceil(30.3) + 1 = 32, the last of them just past the end. Computed as a double so that
    // the limits can be tested before the cast.
    const double samples = std::trunc(double(std::ceil((b - a) * rate)) + 1.0);
    // A range the caller's rate turns into more samples than a curve can hold gives none.
    if (!(samples >= 1.0) || samples > double(INT32_MAX))
        return;
    const int32_t count = int32_t(samples);
    // Starting from the identity makes the first sample take the sign with a w of at least 0.
    Quaternionf previous(0.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t i = 0; i < count; ++i)
    {
        const float t = a + float(i) / rate;
        const Vector3f degrees = curve.EvaluateWithoutCache(t);
        // The curve holds degrees while the conversion takes radians.
        Quaternionf q = EulerToQuaternion(Vector3f(degrees.x * 0.017453292f, degrees.y * 0.017453292f, degrees.z * 0.017453292f), curve.m_RotationOrder);
        // Neighbouring samples stay in one hemisphere, so the curves never jump sign.
        if (q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0.0f)
            q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
        AddMotionKey(list[first].curve, t, q.x, 0.0f, 0.0f);
        AddMotionKey(list[first + 1].curve, t, q.y, 0.0f, 0.0f);
        AddMotionKey(list[first + 2].curve, t, q.z, 0.0f, 0.0f);
        AddMotionKey(list[first + 3].curve, t, q.w, 0.0f, 0.0f);
        previous = q;
    }
    // The keys went in with zero slopes; tangents are set once all are present, because they
    // depend on the neighbours on both sides.
    for (size_t c = first; c < first + 4; ++c)
        list[c].curve.SmoothAllTangents();
}

// Rebuilds the constant from the curves. EnsureClipConstant passes the clip's own members as
// constant and size, so the outputs and the members are kept equal throughout. A legacy clip ends
// with null, another clip with a built constant or an empty placeholder.
void GenerateMuscleClip(AnimationClip& clip, anim::ClipMuscleConstant*& constant, uint32_t& size)
{
    // 1. Whatever the allocator held goes.
    clip.ClearClipConstant();
    constant = nullptr;
    size = 0;
    if (clip.IsLegacy())
        return;

    MuscleClipBuilder builder;
    // Comes after the constant was cleared, so that GetRange measures curves and events afresh and
    // the old constant's times cannot widen the new range.
    clip.ForgetRange();
    const std::pair<float, float> range = clip.GetRange();
    builder.startTime = range.first;
    builder.stopTime = range.second;
    builder.hasEvents = !clip.m_Events.empty();
    float rate = clip.m_SampleRate;
    // The negated comparison catches NaN as well as zero and negative rates; infinity needs the
    // second test.
    if (!(rate > 0.0f) || !std::isfinite(rate))
    {
        // Frame spacing, sample counts and dense frames all divide by the rate.
        WarningStringObject(Format("Animation clip '%s' has a sample rate of %g; its runtime curves are generated at %g samples per second.",
                                   clip.GetName(), double(rate), double(kBuilderSampleRate)).c_str(),
                            clip.GetInstanceID());
        rate = kBuilderSampleRate;
    }
    builder.sampleRate = rate;
    const bool highQuality = clip.m_UseHighQualityCurve;

    // 4, 5. Motion curves of the clip's own.
    clip.m_AnimatesRootTransform = false;
    clip.m_HasMotionCurves = false;
    for (const FloatCurve& c : clip.m_FloatCurves)
    {
        if (c.classID == nullptr || c.classID->persistentTypeID != kAnimatorClassID)
            continue;
        const int32_t index = anim::FindMuscleBindingIndex(ComputeCRC32(c.attribute.c_str(), c.attribute.size()));
        clip.m_HasMotionCurves = index != -1 && index < 7;
        // Stops at the first hit, because the next animator curve would overwrite the flag.
        if (clip.m_HasMotionCurves)
            break;
    }

    // Owners of the baked copies. They are freed at the very end, so each curve handed to the
    // builder is still alive while the constant is built.
    dynamic_array<AnimationCurveVec3*> bakedVectors(kMemTempAlloc);
    dynamic_array<AnimationCurveQuat*> bakedRotations(kMemTempAlloc);
    dynamic_array<AnimationCurve*> bakedFloats(kMemTempAlloc);
    dynamic_array<NamedFloatCurve> motionCurves(kMemTempAlloc);
    const bool makeMotion = clip.m_GenerateMotionCurves;

    // 6-9. Transform curves; those of the root feed the motion curves.
    for (const Vector3Curve& c : clip.m_PositionCurves)
    {
        // Baked before the motion keys are taken from it, as those carry values and slopes but no
        // weights.
        const AnimationCurveVec3& curve = BakedIfWeighted(c.curve, rate, bakedVectors);
        if (c.path.empty())
        {
            clip.m_AnimatesRootTransform = true;
            // An empty path is the root. If the clip brings motion curves of its own, none are
            // derived here, so the two do not compete for the same channels.
            if (!clip.m_HasMotionCurves && makeMotion)
                MakePositionMotionCurves(motionCurves, curve);
        }
        AddPositionCurve(curve, c.path, builder, highQuality);
    }
    for (const QuaternionCurve& c : clip.m_RotationCurves)
    {
        const AnimationCurveQuat& curve = BakedIfWeighted(c.curve, rate, bakedRotations);
        if (c.path.empty())
        {
            clip.m_AnimatesRootTransform = true;
            if (!clip.m_HasMotionCurves && makeMotion)
                MakeRotationMotionCurves(motionCurves, curve);
        }
        AddQuaternionCurve(curve, c.path, builder, highQuality);
    }
    for (const Vector3Curve& c : clip.m_EulerCurves)
    {
        const AnimationCurveVec3& curve = BakedIfWeighted(c.curve, rate, bakedVectors);
        if (c.path.empty())
        {
            clip.m_AnimatesRootTransform = true;
            if (makeMotion)
                MakeEulerMotionCurves(motionCurves, curve, rate);
        }
        AddEulerCurve(curve, c.path, builder, highQuality);
    }
    for (const Vector3Curve& c : clip.m_ScaleCurves)
        AddScaleCurve(BakedIfWeighted(c.curve, rate, bakedVectors), c.path, builder, highQuality);

    // 10-12. Motion, float and object-reference curves with their generic bindings.
    GenericBindingCache* cache = GetGenericBindingCache();
    // Stands in when there is no shared cache, and is declared at this level because the three
    // loops below use it through the pointer.
    GenericBindingCache localCache;
    if (cache == nullptr)
        cache = &localCache;
    // Derived motion is bound to the animator class at the root path without a script, the same
    // class that marks a clip's own motion curves above.
    for (const NamedFloatCurve& motion : motionCurves)
        AddFloatCurve(motion.curve, cache->CreateGenericBinding(core::string(), Animator::GetTypeStatic(), 0, core::string(motion.name), false), builder,
                      highQuality);
    for (const FloatCurve& c : clip.m_FloatCurves)
        AddFloatCurve(BakedIfWeighted(c.curve, rate, bakedFloats), cache->CreateGenericBinding(c.path, c.classID, c.script.GetInstanceID(), c.attribute, false),
                      builder, highQuality);
    for (const PPtrCurve& c : clip.m_PPtrCurves)
        AddPPtrCurve(c, cache->CreateGenericBinding(c.path, c.classID, c.script.GetInstanceID(), c.attribute, true), builder);

    // 13.
    if (PrepareMuscleClip(builder))
    {
        anim::ClipMuscleConstant* built = BuildMuscleClip(builder, clip.m_ClipBindingConstant, clip.m_Allocator);
        if (built != nullptr)
        {
            // Set before the finishing steps. If the additive reference leads back to this clip,
            // directly or through another, EnsureClipConstant then finds a constant and does not
            // generate without end.
            constant = clip.m_MuscleClip = built;
            // Measured before a reference pose is added, which a reader's reserved block leaves out.
            size = clip.m_MuscleClipSize = built->MeasureBlobLength();
            // IsHumanoid reads the index array of the constant just built, as m_MuscleClip already
            // points to it.
            FinishClipConstant(clip.m_AnimationClipSettings, clip.IsHumanoid(), *built);
            FinishAdditiveReference(clip, *built);
        }
        else
        {
            ErrorStringObject(Format("Animation clip '%s' is too long or has too many curves for its runtime curves; it plays nothing.", clip.GetName()).c_str(),
                              clip.GetInstanceID());
            // Drops what the failed build may have left in the allocator and the bindings, before
            // the placeholder is made from the same allocator.
            clip.ClearClipConstant();
        }
    }
    if (clip.m_MuscleClip == nullptr)
    {
        // An empty constant with size 0 records that generation took place: EnsureClipConstant
        // does not try again, and GetClipConstant reports null.
        constant = clip.m_MuscleClip = anim::ClipMuscleConstant::CreateForTransfer(&clip.m_Allocator);
        size = clip.m_MuscleClipSize = 0;
    }
    // From here on the references returned by BakedIfWeighted may dangle, so nothing after this
    // may use them.
    DeleteBaked(bakedVectors);
    DeleteBaked(bakedRotations);
    DeleteBaked(bakedFloats);
}

void AnimationClip::InitializeClass()
{
    // Lets data that stores a field under its former name, such as m_UseCompression, load into the
    // present one.
    RegisterAllowedFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowedFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
    // Until this has run FireEvents sends nothing, since it returns while no event call is set.
    SetEventCall(&FireAnimationEventOnObject);
}

void Motion::RegisterClass()
{
    // Abstract, so objects are made from derived classes such as AnimationClip.
    RegisterObjectClassOf<Motion>("Motion", "", "Animation", 207, kClassFlagAbstract);
}

void AnimationClip::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // Hooks the rename rules and the event call into class set-up; without it neither would be
    // installed.
    callbacks.initialize = &AnimationClip::InitializeClass;
    RegisterObjectClassOf<AnimationClip>("AnimationClip", "", "Animation", 74, kClassFlagNone, callbacks);
}
