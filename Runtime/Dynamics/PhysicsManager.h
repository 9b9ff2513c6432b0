#pragma once
// The project's physics settings (manager-table slot 9): gravity, whether scene queries report
// trigger colliders, the scene queries and the pairs of colliders that ignore each other. The
// physics kit and its simulation are not part of the program yet; the manager keeps the settings
// the engine reads. Main thread only.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/SceneQuery.h"
#include "Runtime/Math/Vector3.h"

class Collider;

class PhysicsManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
public:
    PhysicsManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity) { m_Gravity = gravity; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    SceneQuery& GetSceneQuery() { return m_SceneQuery; }

    // Marks the pair in both directions when its current state differs from the flag.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

private:
    Vector3f m_Gravity;
    bool m_QueriesHitTriggers;
    SceneQuery m_SceneQuery;
};

// Null until a physics manager is registered in the manager table.
PhysicsManager* GetPhysicsManager();
