// One constraint frame over 1,000 position and rotation constraints in 10 dependency levels (100
// columns of chains, each link following the one before it), against a plain main-thread loop that
// evaluates the same constraints level by level through the Transform API: weighted world positions
// and rotations of the sources, the rest blend and masks, SetLocalPosition and SetLocalRotation.
// The heads move every step so that every link changes.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include "Runtime/Animation/Constraints/PositionConstraint.h"
#include "Runtime/Animation/Constraints/RotationConstraint.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "bench/AllocationCounter.h"
#include "bench/EngineScope.h"

// ratio-target: ConstraintUpdate <= 1.2

namespace
{
constexpr int kColumns = 100;
constexpr int kLevels = 10;
constexpr int kMask = 7;
const Vector3f kRest = Vector3f::zero;

struct Scene
{
    std::vector<GameObject*> objects;
    // Per level and column: the constrained transform, its source and whether it follows the position.
    struct Link
    {
        Transform* self;
        Transform* source;
        bool position;
        float weight;
    };
    std::vector<Link> links;
    std::vector<Transform*> heads;
    int frame = 0;

    Scene()
    {
        for (int c = 0; c < kColumns; ++c)
        {
            GameObject* head = CreateGameObject("Head", true, "Transform", nullptr);
            head->GetTransformPtr()->SetLocalPosition(Vector3f(float(c), 0.0f, 0.0f));
            objects.push_back(head);
            heads.push_back(head->GetTransformPtr());
        }
        for (int level = 0; level < kLevels; ++level)
        {
            for (int c = 0; c < kColumns; ++c)
            {
                const bool position = (c % 2) == 0;
                GameObject* object = CreateGameObject("Link", true, "Transform", position ? "PositionConstraint" : "RotationConstraint", nullptr);
                Transform* source = level == 0 ? heads[size_t(c)] : links[size_t((level - 1) * kColumns + c)].self;
                const float weight = 0.5f + 0.05f * float(c % 10);
                if (position)
                    object->QueryComponent<PositionConstraint>()->AddSource(*source, weight);
                else
                    object->QueryComponent<RotationConstraint>()->AddSource(*source, weight);
                objects.push_back(object);
                links.push_back(Link{object->GetTransformPtr(), source, position, weight});
            }
        }
    }
    ~Scene()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
    }

    void MoveHeads()
    {
        ++frame;
        for (int c = 0; c < kColumns; ++c)
        {
            const float t = 0.01f * float(frame) + float(c);
            heads[size_t(c)]->SetLocalPosition(Vector3f(float(c), std::sin(t), std::cos(t)));
            heads[size_t(c)]->SetLocalRotation(Quaternionf(0.0f, std::sin(0.5f * t), 0.0f, std::cos(0.5f * t)));
        }
    }

    // The same work through the Transform API: every constrained transform is a root, its rest
    // values zero, its masks all axes and its weight 1.
    void Anchor()
    {
        for (const Link& link : links)
        {
            if (link.position)
            {
                const Vector3f target = link.source->GetPosition() * link.weight;
                const Vector3f blended = kRest + (target - kRest) * 1.0f;
                const Vector3f current = link.self->GetLocalPosition();
                link.self->SetLocalPosition(Vector3f((kMask & 1) ? blended.x : current.x, (kMask & 2) ? blended.y : current.y, (kMask & 4) ? blended.z : current.z));
            }
            else
            {
                Quaternionf q = link.source->GetRotation();
                // The rest blend from the identity at weight 1, the source taken into its hemisphere.
                const Quaternionf rest = Quaternionf::identity();
                if (Dot(rest, q) < 0.0f)
                    q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
                q = Quaternionf(rest.x + (q.x - rest.x), rest.y + (q.y - rest.y), rest.z + (q.z - rest.z), rest.w + (q.w - rest.w));
                const float length2 = SqrMagnitude(q);
                link.self->SetLocalRotation(length2 <= 1e-30f ? Quaternionf::identity() : q * (1.0f / std::sqrt(length2)));
            }
        }
    }
};

// Per step once warm: the C heap calls and the engine blocks the steps kept.
void BM_ConstraintUpdate_Ours(benchmark::State& state)
{
    WaitForStartingThreads();
    Scene scene;
    ConstraintManager& manager = GetConstraintManager();
    scene.MoveHeads();
    manager.Update();
    scene.MoveHeads();
    manager.Update();
    const int64_t liveBefore = CountEngineLiveAllocations();
    StartCountingAllocations();
    for (auto _ : state)
    {
        scene.MoveHeads();
        manager.Update();
    }
    const double heap = double(StopCountingAllocations());
    state.counters["heap_allocations_per_step"] = heap / double(state.iterations());
    state.counters["engine_blocks_kept"] = double(CountEngineLiveAllocations() - liveBefore);
    state.SetItemsProcessed(state.iterations() * kColumns * kLevels);
}
BENCHMARK(BM_ConstraintUpdate_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ConstraintUpdate_Anchor(benchmark::State& state)
{
    Scene scene;
    // The constraints stay out of the way: the anchor does their work itself.
    for (GameObject* object : scene.objects)
    {
        if (PositionConstraint* p = object->QueryComponent<PositionConstraint>())
            p->SetEnabled(false);
        if (RotationConstraint* r = object->QueryComponent<RotationConstraint>())
            r->SetEnabled(false);
    }
    scene.MoveHeads();
    scene.Anchor();
    StartCountingAllocations();
    for (auto _ : state)
    {
        scene.MoveHeads();
        scene.Anchor();
        benchmark::ClobberMemory();
    }
    state.counters["heap_allocations_per_step"] = double(StopCountingAllocations()) / double(state.iterations());
    state.counters["engine_blocks_kept"] = 0;
    state.SetItemsProcessed(state.iterations() * kColumns * kLevels);
}
BENCHMARK(BM_ConstraintUpdate_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
