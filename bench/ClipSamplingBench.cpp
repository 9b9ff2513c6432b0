// 200 animated objects, each with its own clip memories, sampling two clips of 64 float curves
// (31 keys over a second, built by the muscle clip builder: argument 0 streamed, argument 1 keyed
// every frame without high quality, so dense) at its own advancing time and blending the two into
// its value array, against a plain loop over the same keys in vectors that finds each segment with
// upper_bound, evaluates the cubic Hermite of its two keys and sums the two weighted values.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "bench/AllocationCounter.h"
#include "bench/EngineScope.h"

// ratio-target: ClipSampling <= 0.7

namespace
{
namespace anim = Morvane::animation;

// A Scene builds two clips and, from their curves, both the engine's animation set and plain
// vectors of the same keys, so the two benchmarks differ in how they sample and not in what. Step
// runs the engine path and Anchor the plain one. Both first advance the clocks held in the shared
// objects, so one Scene serves one side at a time. Setup and a first run come before allocation
// counting starts, which leaves the steady state to be counted.
constexpr int kObjects = 200;
constexpr int kCurves = 64;
constexpr int kKeys = 31;
// Half of the 1/30 second between keys, so successive steps move half a segment.
constexpr float kFrame = 1.0f / 60.0f;

float KeyValue(int clip, int curve, int key)
{
    return std::sin(0.37f * float(curve) + 0.9f * float(clip) + 0.21f * float(key));
}

// The keys lie 1/30 second apart, matching the sample rate of 30, so each sample frame has its own
// key. Tangents are smoothed after the last AddKey because they depend on neighbouring keys, and
// the clip constant is requested once all curves are in. Both clips use the same path, type and
// property names, so curve c of either one drives the same value.
AnimationClip* MakeClip(int index, bool dense)
{
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName(index == 0 ? "Walk" : "Run");
    clip->SetSampleRate(30.0f);
    clip->SetUseHighQualityCurve(!dense);
    for (int c = 0; c < kCurves; ++c)
    {
        AnimationCurve curve;
        for (int k = 0; k < kKeys; ++k)
            curve.AddKey(Keyframe(float(k) / float(kKeys - 1), KeyValue(index, c, k)));
        curve.SmoothAllTangents();
        clip->AddFloatCurve(curve, core::string("Body"), GameObject::GetTypeStatic(), core::string(("m_Value" + std::to_string(c)).c_str()));
    }
    clip->EnsureClipConstant();
    return clip;
}

struct Scene
{
    // Declared first and therefore destroyed last: the set, arrays and clip memories come from
    // this heap and are given back to it in the destructor.
    Morvane::memory::HeapAllocator heap{kMemAnimation};
    AnimationClip* clips[2];
    AnimationSetBindings* set = nullptr;
    anim::ValueArray* defaults = nullptr;
    // Scratch of one sampling, reused by every object.
    anim::ValueArray* sampled = nullptr;
    anim::ValueArrayMask* sampledMask = nullptr;
    // Holds plain pointers, so copying an Object into the vector shares its allocations; the
    // destructor frees them once, through the vector's copy. Memories and outputs exist per clip
    // because both clips are evaluated at this object's own time.
    struct Object
    {
        anim::ClipMemory* memories[2];
        anim::ClipOutput* outputs[2];
        anim::ValueArray* values;
        anim::ValueArrayMask* written;
        anim::ValueArrayWeight* weights;
        float time;
        float weight;
    };
    std::vector<Object> objects;

    // The anchor's copy of the keys and of what each object blends into.
    struct Keys
    {
        // Kept apart from the keys so that the binary search walks a compact array of floats;
        // times[k] must stay the time of keys[k].
        std::vector<float> times;
        std::vector<Keyframe> keys;
    };
    std::vector<Keys> anchorCurves[2];
    std::vector<std::vector<float>> anchorValues;

    explicit Scene(bool dense)
    {
        for (int i = 0; i < 2; ++i)
            clips[i] = MakeClip(i, dense);
        dynamic_array<AnimationClip*> list(kMemTempAlloc);
        // The order matters: Step uses the index i for both clips[i] and set->set->clips[i].
        list.push_back(clips[0]);
        list.push_back(clips[1]);
        set = BuildAnimationSet(list, heap);
        defaults = anim::CreateValueArray(*set->set->values, heap);
        sampled = anim::CreateValueArray(*set->set->values, heap);
        sampledMask = anim::CreateValueArrayMask(*set->set->values, heap);
        for (int o = 0; o < kObjects; ++o)
        {
            Object object;
            for (int i = 0; i < 2; ++i)
            {
                const anim::Clip& clip = *clips[i]->GetClipConstant()->m_Clip.Get();
                object.memories[i] = anim::CreateClipMemory(clip, heap);
                object.outputs[i] = anim::CreateClipOutput(clip, heap);
            }
            object.values = anim::CreateValueArray(*set->set->values, heap);
            object.written = anim::CreateValueArrayMask(*set->set->values, heap);
            object.weights = anim::CreateValueArrayWeight(*set->set->values, heap);
            // Spreads the starting times over [0, 1): object 100 gets 1.3, which wraps to 0.3.
            object.time = std::fmod(0.013f * float(o), 1.0f);
            // Runs from 0.25 (o % 7 is 0) through 0.5 (3) to 0.75 (6), so neither clip ever drops
            // out of the blend.
            object.weight = 0.25f + 0.5f * float(o % 7) / 6.0f;
            objects.push_back(object);
        }
        for (int i = 0; i < 2; ++i)
        {
            for (const FloatCurve& c : clips[i]->GetFloatCurves())
            {
                Keys keys;
                for (int k = 0; k < c.curve.GetKeyCount(); ++k)
                {
                    keys.times.push_back(c.curve.GetKey(k).time);
                    keys.keys.push_back(c.curve.GetKey(k));
                }
                anchorCurves[i].push_back(keys);
            }
        }
        // Sized in full here, so Anchor overwrites elements and never grows a vector while being
        // counted.
        anchorValues.assign(kObjects, std::vector<float>(kCurves, 0.0f));
    }
    ~Scene()
    {
        for (Object& object : objects)
        {
            for (int i = 0; i < 2; ++i)
            {
                anim::DestroyClipOutput(object.outputs[i], heap);
                anim::DestroyClipMemory(object.memories[i], heap);
            }
            anim::DestroyValueArray(object.values, heap);
            anim::DestroyValueArrayMask(object.written, heap);
            anim::DestroyValueArrayWeight(object.weights, heap);
        }
        anim::DestroyValueArrayMask(sampledMask, heap);
        anim::DestroyValueArray(sampled, heap);
        anim::DestroyValueArray(defaults, heap);
        ReleaseAnimationSetBindings(set, heap);
        DestroyObjectImmediately(clips[0]);
        DestroyObjectImmediately(clips[1]);
    }

    // One subtraction is enough because the incoming time is below 1 and a step is shorter than
    // the clip: 0.99 becomes about 1.0067 and then 0.0067. The result stays in [0, 1).
    static float Advance(float time)
    {
        time += kFrame;
        return time >= 1.0f ? time - 1.0f : time;
    }

    // The written mask is cleared once per object, ahead of both clips, since the two accumulate
    // into the same values, and the defaults are filled in after the second. The shared scratch
    // must be accumulated before the next FloatValuesFromCurves call overwrites it, so objects
    // cannot be stepped in parallel on one Scene. The two weights add up to 1, for instance 0.25
    // and 0.75 for object 0.
    void Step()
    {
        for (Object& object : objects)
        {
            object.time = Advance(object.time);
            anim::ValueArrayMaskClearFloats(*object.written);
            for (int i = 0; i < 2; ++i)
            {
                const anim::Clip& clip = *clips[i]->GetClipConstant()->m_Clip.Get();
                anim::EvaluateClip(clip, anim::ClipInput{object.time}, *object.memories[i], *object.outputs[i]);
                const anim::SampledCurves curves{object.outputs[i]->values, anim::GetClipCurveCount(clip)};
                anim::FloatValuesFromCurves(*defaults, curves, set->set->clips[i], 0, *sampled, *sampledMask, false, nullptr);
                anim::ValueArrayAccumulateFloats(*sampled, *sampledMask, *object.values, *object.written, *object.weights,
                                                 i == 0 ? object.weight : 1.0f - object.weight);
            }
            anim::ValueArrayFillDefaultFloats(defaults, *object.written, *object.weights, *object.values);
        }
    }

    // Slopes are per second while u runs from 0 to 1, hence the factor dt on both slope terms.
    // Halfway, at u = 0.5, the weights are 0.5 for each value, 0.125 * dt for a's out slope and
    // -0.125 * dt for b's in slope. The two keys must have different times, or the division by dt
    // fails.
    static float Hermite(const Keyframe& a, const Keyframe& b, float t)
    {
        const float dt = b.time - a.time;
        const float u = (t - a.time) / dt;
        const float u2 = u * u, u3 = u2 * u;
        return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * dt * a.outSlope + (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * dt * b.inSlope;
    }

    static float Evaluate(const Keys& curve, float t)
    {
        // Finds the first key later than t, so a t exactly on a key starts the segment to its
        // right with u = 0 and returns that key's value. For t = 0.05 this is key 2, giving the
        // segment from key 1 to key 2 at u = 0.5. The curve must not be empty, as both end cases
        // read a key.
        const auto upper = std::upper_bound(curve.times.begin(), curve.times.end(), t);
        if (upper == curve.times.begin())
            return curve.keys.front().value;
        if (upper == curve.times.end())
            return curve.keys.back().value;
        const size_t right = size_t(upper - curve.times.begin());
        return Hermite(curve.keys[right - 1], curve.keys[right], t);
    }

    void Anchor()
    {
        for (size_t o = 0; o < objects.size(); ++o)
        {
            Object& object = objects[o];
            object.time = Advance(object.time);
            std::vector<float>& out = anchorValues[o];
            for (int c = 0; c < kCurves; ++c)
                out[c] = object.weight * Evaluate(anchorCurves[0][c], object.time) + (1.0f - object.weight) * Evaluate(anchorCurves[1][c], object.time);
        }
    }
};

// Argument 1 asks for dense clips. The two steps before counting keep first-use allocations out of
// the result.
void BM_ClipSampling_Ours(benchmark::State& state)
{
    WaitForStartingThreads();
    Scene scene(state.range(0) == 1);
    scene.Step();
    scene.Step();
    StartCountingAllocations();
    for (auto _ : state)
    {
        scene.Step();
        benchmark::ClobberMemory();
    }
    // Under C++17 the right side of the assignment is evaluated first, so counting stops before
    // the counter map can allocate its entry.
    state.counters["heap_allocations_per_step"] = double(StopCountingAllocations()) / double(state.iterations());
    // Shows which storage the first clip really got, so a run whose argument did not take effect
    // can be noticed.
    state.counters["dense_curves"] = double(scene.clips[0]->GetClipConstant()->m_Clip.Get()->m_DenseClip.m_CurveCount);
    // 200 objects times 64 curves times 2 clips is 25,600 curve samples per iteration, the same
    // figure as on the anchor side.
    state.SetItemsProcessed(state.iterations() * kObjects * kCurves * 2);
}
BENCHMARK(BM_ClipSampling_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The argument reaches this side through clip building alone; the loop reads the copied keys and
// never the built clip constant.
void BM_ClipSampling_Anchor(benchmark::State& state)
{
    Scene scene(state.range(0) == 1);
    scene.Anchor();
    StartCountingAllocations();
    for (auto _ : state)
    {
        scene.Anchor();
        benchmark::ClobberMemory();
    }
    state.counters["heap_allocations_per_step"] = double(StopCountingAllocations()) / double(state.iterations());
    state.counters["dense_curves"] = 0;
    state.SetItemsProcessed(state.iterations() * kObjects * kCurves * 2);
}
BENCHMARK(BM_ClipSampling_Anchor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
