// One constraint frame over 1,000 position and rotation constraints in 10 dependency levels (100
// columns of chains, each link following the one before it), against a plain main-thread loop that
// does the frame's specified work itself: gathers the constraints, orders them by dependency (keys,
// the descendant count, the transitive walk over sources and ancestors, the sort) and evaluates
// them level by level through the Transform API (weighted world positions and rotations of the
// sources, the rest blend and masks, SetLocalPosition and SetLocalRotation). The heads move every
// step so that every link changes; ours must leave every link where the anchor does.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>
#include "Runtime/Animation/Constraints/AimConstraint.h"
#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include "Runtime/Animation/Constraints/LookAtConstraint.h"
#include "Runtime/Animation/Constraints/ParentConstraint.h"
#include "Runtime/Animation/Constraints/PositionConstraint.h"
#include "Runtime/Animation/Constraints/RotationConstraint.h"
#include "Runtime/Animation/Constraints/ScaleConstraint.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "bench/AllocationCounter.h"
#include "bench/EngineScope.h"

// ratio-target: ConstraintUpdate <= 1.2

namespace
{
constexpr int kColumns = 100;
constexpr int kLevels = 10;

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
                constraints.push_back(position ? static_cast<Constraint*>(object->QueryComponent<PositionConstraint>())
                                               : static_cast<Constraint*>(object->QueryComponent<RotationConstraint>()));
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

    // The same specified work in plain code on the main thread, from the same components: the
    // gather (the six kinds' type test, active, with a source, each reference resolved once), the
    // order keys (one per constraint on a GameObject, plus the constraints on its active
    // descendants), the transitive dependency walk over the sources and their ancestors, the sort
    // and the levels; then each level evaluated through the Transform API (weighted world
    // positions and rotations of the sources, the parent space, the offset, the rest blend and
    // the masks from the component's own values) and set with SetLocalPosition/SetLocalRotation.
    struct AnchorItem
    {
        Constraint* constraint;
        GameObject* gameObject;
        int64_t key;
        int64_t below;
        size_t firstSource;
        size_t order;
    };
    std::vector<Constraint*> constraints;
    std::vector<AnchorItem> items;
    std::vector<Transform*> resolved;
    std::unordered_map<const GameObject*, std::vector<size_t>> itemsOf;
    std::vector<Transform*> walk;
    std::vector<size_t> work;
    std::vector<uint32_t> visited;
    uint32_t stamp = 0;

    void AnchorGather()
    {
        items.clear();
        resolved.clear();
        for (Constraint* constraint : constraints)
        {
            const bool kind = dynamic_cast<PositionConstraint*>(constraint) != nullptr || dynamic_cast<RotationConstraint*>(constraint) != nullptr ||
                              dynamic_cast<ScaleConstraint*>(constraint) != nullptr || dynamic_cast<AimConstraint*>(constraint) != nullptr ||
                              dynamic_cast<ParentConstraint*>(constraint) != nullptr || dynamic_cast<LookAtConstraint*>(constraint) != nullptr;
            if (!kind || !constraint->IsActive() || constraint->GetSources().empty())
                continue;
            const size_t first = resolved.size();
            for (const ConstraintSource& source : constraint->GetSources())
                resolved.push_back(Constraint::ResolveTransform(source.m_SourceTransform));
            items.push_back(AnchorItem{constraint, constraint->GetGameObjectPtr(), 0, 0, first, items.size()});
        }
    }

    void AnchorOrder()
    {
        for (auto& entry : itemsOf)
            entry.second.clear();
        for (size_t i = items.size(); i-- > 0;)
        {
            std::vector<size_t>& same = itemsOf[items[i].gameObject];
            same.push_back(i);
            items[i].key = int64_t(same.size());
        }
        const auto on = [this](const GameObject* gameObject) -> const std::vector<size_t>* {
            const auto found = itemsOf.find(gameObject);
            return found == itemsOf.end() ? nullptr : &found->second;
        };
        for (AnchorItem& item : items)
        {
            int64_t below = 0;
            walk.clear();
            Transform* top = item.gameObject->GetTransformPtr();
            for (int c = 0; c < top->GetChildrenCount(); ++c)
                walk.push_back(&top->GetChild(c));
            while (!walk.empty())
            {
                Transform* transform = walk.back();
                walk.pop_back();
                if (!transform->GetGameObject().IsActive())
                    continue;
                if (const std::vector<size_t>* found = on(transform->GetGameObjectPtr()))
                    below += int64_t(found->size());
                for (int c = 0; c < transform->GetChildrenCount(); ++c)
                    walk.push_back(&transform->GetChild(c));
            }
            item.below = item.key + below;
            item.key = item.below;
        }
        visited.assign(items.size(), 0);
        stamp = 0;
        for (size_t i = 0; i < items.size(); ++i)
        {
            ++stamp;
            work.assign(1, i);
            while (!work.empty())
            {
                const AnchorItem& from = items[work.back()];
                work.pop_back();
                for (size_t s = 0; s < from.constraint->GetSources().size(); ++s)
                    for (Transform* at = resolved[from.firstSource + s]; at != nullptr; at = at->GetParent())
                        if (const std::vector<size_t>* found = on(at->GetGameObjectPtr()))
                            for (size_t dependency : *found)
                            {
                                if (visited[dependency] == stamp)
                                    continue;
                                visited[dependency] = stamp;
                                items[dependency].key += items[i].below;
                                work.push_back(dependency);
                            }
            }
        }
        std::sort(items.begin(), items.end(), [](const AnchorItem& a, const AnchorItem& b) { return a.key != b.key ? a.key > b.key : a.order < b.order; });
    }

    void AnchorEvaluate(const AnchorItem& item)
    {
        ConstraintJobRecord record;
        item.constraint->FillJobRecord(record);
        Transform& self = *item.gameObject->GetTransformPtr();
        Transform* parent = self.GetParent();
        const dynamic_array<ConstraintSource>& sources = item.constraint->GetSources();
        float sum = 0.0f;
        for (size_t s = 0; s < sources.size(); ++s)
            if (resolved[item.firstSource + s] != nullptr)
                sum += sources[s].m_Weight;
        if (record.kind == kConstraintPosition)
        {
            Vector3f target = Vector3f::zero;
            for (size_t s = 0; s < sources.size(); ++s)
                if (Transform* source = resolved[item.firstSource + s])
                    target += source->GetPosition() * (sources.size() == 1 ? sources[s].m_Weight : sources[s].m_Weight / sum);
            if (parent != nullptr)
                target = parent->GetWorldToLocalMatrix().MultiplyPoint3(target);
            const Vector3f rest = record.translationAtRest.v;
            const Vector3f blended = rest + (target + record.translationOffset.v - rest) * record.weight;
            const Vector3f current = self.GetLocalPosition();
            const int32_t mask = record.translationAxes;
            self.SetLocalPosition(Vector3f((mask & 1) ? blended.x : current.x, (mask & 2) ? blended.y : current.y, (mask & 4) ? blended.z : current.z));
        }
        else if (record.kind == kConstraintRotation)
        {
            Quaternionf blend = Quaternionf::identity();
            bool first = true;
            for (size_t s = 0; s < sources.size(); ++s)
            {
                Transform* source = resolved[item.firstSource + s];
                const float w = sources.size() == 1 ? sources[s].m_Weight : sources[s].m_Weight / sum;
                if (source == nullptr || !(w >= 1e-6f))
                    continue;
                const Quaternionf r = source->GetRotation();
                blend = first ? r : AnchorBlend(blend, r, w);
                first = false;
            }
            if (parent != nullptr)
                blend = Conjugate(parent->GetRotation()) * blend;
            blend = blend * EulerToQuaternion(record.rotationOffset.v * kAnchorDegreesToRadians);
            const Quaternionf rest = EulerToQuaternion(record.rotationAtRest.v * kAnchorDegreesToRadians);
            const Quaternionf q = AnchorBlend(rest, blend, record.weight);
            if (record.rotationAxes == 7)
                self.SetLocalRotation(q);
            else
            {
                const Vector3f target = QuaternionToEuler(q);
                const Vector3f current = QuaternionToEuler(self.GetLocalRotation());
                const int32_t mask = record.rotationAxes;
                self.SetLocalRotation(EulerToQuaternion(
                    Vector3f((mask & 1) ? target.x : current.x, (mask & 2) ? target.y : current.y, (mask & 4) ? target.z : current.z)));
            }
        }
    }
    static constexpr float kAnchorDegreesToRadians = 0.0174532925f;
    // a moved toward b by t, b taken into a's hemisphere, normalised (identity when degenerate).
    static Quaternionf AnchorBlend(const Quaternionf& a, Quaternionf b, float t)
    {
        if (Dot(a, b) < 0.0f)
            b = Quaternionf(-b.x, -b.y, -b.z, -b.w);
        const Quaternionf q(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w));
        const float length2 = SqrMagnitude(q);
        return length2 <= 1e-30f ? Quaternionf::identity() : q * (1.0f / std::sqrt(length2));
    }

    // The constraints stay out of the manager's way: the anchor does their work itself.
    void LeaveToTheAnchor()
    {
        for (Constraint* constraint : constraints)
            constraint->SetEnabled(false);
    }

    void Anchor()
    {
        AnchorGather();
        AnchorOrder();
        for (const AnchorItem& item : items)
            AnchorEvaluate(item);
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

    // Both do the same work: every link depends on the heads alone, so the anchor's frame at the
    // same step leaves every link where ours did (made after the timing: its scene's destruction
    // goes on behind the next benchmark's back otherwise).
    Scene anchor;
    anchor.LeaveToTheAnchor();
    anchor.frame = scene.frame - 1;
    anchor.MoveHeads();
    anchor.Anchor();
    for (size_t i = 0; i < scene.links.size(); ++i)
    {
        Transform& ours = *scene.links[i].self;
        Transform& theirs = *anchor.links[i].self;
        if (Magnitude(ours.GetLocalPosition() - theirs.GetLocalPosition()) > 1e-3f ||
            std::fabs(std::fabs(Dot(ours.GetLocalRotation(), theirs.GetLocalRotation())) - 1.0f) > 1e-4f)
        {
            state.SkipWithError("the manager and the anchor leave a link in different places");
            return;
        }
    }
}
BENCHMARK(BM_ConstraintUpdate_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ConstraintUpdate_Anchor(benchmark::State& state)
{
    Scene scene;
    scene.LeaveToTheAnchor();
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
