// The kit's character controllers: kinematic capsules moved by sweeps against the scene's shapes.
// A move gathers its obstacles once (one overlap of the box the move can reach, through the
// program's filters) and then runs three passes over them: up by the step offset, sideways, down.
// Each pass sweeps the capsule, stops it the contact offset short of what it meets and slides the
// rest of the motion along the touched surface.
#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace physkit
{
namespace
{
PxVec3 Add(const PxVec3& a, const PxVec3& b) { return PxVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
PxVec3 Sub(const PxVec3& a, const PxVec3& b) { return PxVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
PxVec3 Scale(const PxVec3& a, PxReal s) { return PxVec3(a.x * s, a.y * s, a.z * s); }
PxReal Dot(const PxVec3& a, const PxVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
PxReal Length(const PxVec3& a) { return std::sqrt(Dot(a, a)); }
bool Finite(const PxVec3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Hamilton product: the result turns first by b and then by a, the order Rotate and Compose count
// on.
PxQuat Multiply(const PxQuat& a, const PxQuat& b)
{
    return PxQuat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Computes q * v * conjugate(q). The conjugate equals the inverse only for a unit quaternion, so q
// must have length 1.
PxVec3 Rotate(const PxQuat& q, const PxVec3& v)
{
    const PxQuat p = Multiply(Multiply(q, PxQuat(v.x, v.y, v.z, 0.0f)), PxQuat(-q.x, -q.y, -q.z, q.w));
    return PxVec3(p.x, p.y, p.z);
}

// Takes b out of a's frame: with a at (1,0,0) unturned and b at (0,2,0), the result is at (1,2,0).
// Swapping the arguments gives another pose once either of them is turned.
PxTransform Compose(const PxTransform& a, const PxTransform& b)
{
    return PxTransform(Add(a.p, Rotate(a.q, b.p)), Multiply(a.q, b.q));
}

// The rotation that turns the kit capsule's X axis onto the up direction.
PxQuat CapsuleAxisTo(const PxVec3& up)
{
    const PxVec3 x(1.0f, 0.0f, 0.0f);
    const PxReal d = Dot(x, up);
    // Close to the opposite direction both the axis and 1 + d go to zero, and the division below
    // would break down. A half turn about Z takes X to -X instead.
    if (d < -0.9999f)
        return PxQuat(0.0f, 0.0f, 1.0f, 0.0f);
    const PxVec3 axis(x.y * up.z - x.z * up.y, x.z * up.x - x.x * up.z, x.x * up.y - x.y * up.x);
    // The cross product with 1 + d, once normalized, turns by exactly the angle between the two
    // directions. For up = (0,1,0), d is 0 and q is (0,0,1,1), which becomes a 90 degree turn
    // about Z.
    PxQuat q(axis.x, axis.y, axis.z, 1.0f + d);
    const PxReal n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return PxQuat(q.x / n, q.y / n, q.z / n, q.w / n);
}

class ControllerManagerImpl;

// One shape a move may meet, with its world pose, gathered at the start of the move.
struct Obstacle
{
    PxShape* shape;
    PxRigidActor* actor;
    // Null when the shape belongs to no controller; decides which filter and which report callback
    // apply.
    PxController* controller;
    PxGeometryHolder geometry;
    PxTransform pose;
    // Computed once while gathering, so that Nearest can reject the shape by a box test before the
    // costlier sweep.
    PxBounds3 bounds;
    // Set by Report and kept through both walks of a move, so an obstacle is reported at most once
    // a move.
    bool reported;
};

// Boxes that merely touch count as overlapping.
bool Overlap(const PxBounds3& a, const PxBounds3& b)
{
    return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y && b.minimum.y <= a.maximum.y &&
           a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
}

// The nearest hit of one sweep. If the capsule started overlapped, distance is 0 and depth says
// how far to push it along normal; otherwise depth is 0. The obstacle pointer leads into
// m_Obstacles, so that list must not change while a PassHit is in use.
struct PassHit
{
    const Obstacle* obstacle = nullptr;
    PxReal distance = 0;
    PxReal depth = 0;
    PxVec3 normal;
    PxVec3 position;
    PxU32 face = 0xFFFFFFFF;
};

// Keeps the capsule's centre in m_Position, with a kinematic actor following it. A change of
// m_Position must be followed by PlaceActor, or scene queries would still find the capsule at its
// old place. The controller answers for its actor, which release() takes down with it.
class CapsuleControllerImpl final : public PxCapsuleController
{
public:
    CapsuleControllerImpl(ControllerManagerImpl& manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic& actor, PxShape& shape,
                          const PxVec3& up)
        : m_Manager(manager), m_Actor(actor), m_Shape(shape), m_Position(desc.position), m_Up(up), m_SlopeLimit(desc.slopeLimit),
          m_ContactOffset(desc.contactOffset), m_StepOffset(desc.stepOffset), m_Radius(desc.radius), m_Height(desc.height),
          m_Report(desc.reportCallback), m_NonWalkable(desc.nonWalkableMode), m_Climbing(desc.climbingMode), m_UserData(desc.userData)
    {
    }

    PxControllerShapeType::Enum getType() const override { return PxControllerShapeType::eCAPSULE; }
    void release() override;
    PxU32 move(const PxVec3& disp, PxReal minDist, PxReal elapsedTime, const PxControllerFilters& filters,
               const PxObstacleContext* obstacles) override;
    // A teleport: nothing is swept, filtered or reported on the way. A coordinate that is not
    // finite is refused and the old position stays.
    bool setPosition(const PxExtendedVec3& position) override
    {
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
            return false;
        m_Position = position;
        PlaceActor();
        return true;
    }
    const PxExtendedVec3& getPosition() const override { return m_Position; }
    PxRigidDynamic* getActor() const override { return &m_Actor; }
    void setStepOffset(PxReal offset) override
    {
        // A negative, NaN or infinite offset is ignored and the old one stays.
        if (offset >= 0.0f && std::isfinite(offset))
            m_StepOffset = offset;
    }
    PxReal getStepOffset() const override { return m_StepOffset; }
    PxReal getContactOffset() const override { return m_ContactOffset; }
    PxVec3 getUpDirection() const override { return m_Up; }
    PxReal getSlopeLimit() const override { return m_SlopeLimit; }
    PxControllerNonWalkableMode::Enum getNonWalkableMode() const override { return m_NonWalkable; }
    // There is nothing to drop, as each move gathers its obstacles afresh and empties the list at
    // its end.
    void invalidateCache() override {}
    PxScene* getScene() override { return m_Actor.getScene(); }
    void* getUserData() const override { return m_UserData; }
    void setUserData(void* userData) override { m_UserData = userData; }
    PxReal getRadius() const override { return m_Radius; }
    bool setRadius(PxReal radius) override
    {
        // Written as !(radius > 0) so that NaN is refused as well.
        if (!(radius > 0.0f) || !std::isfinite(radius))
            return false;
        m_Radius = radius;
        m_Shape.setGeometry(Geometry());
        return true;
    }
    PxReal getHeight() const override { return m_Height; }
    bool setHeight(PxReal height) override
    {
        if (!(height > 0.0f) || !std::isfinite(height))
            return false;
        // The centre stays put, so the capsule grows both ways: going from height 1.2 to 1.6
        // lowers its bottom end by 0.2. A caller that wants the feet to stay must also call
        // setPosition.
        m_Height = height;
        m_Shape.setGeometry(Geometry());
        return true;
    }
    PxCapsuleClimbingMode::Enum getClimbingMode() const override { return m_Climbing; }
    bool setClimbingMode(PxCapsuleClimbingMode::Enum mode) override
    {
        m_Climbing = mode;
        return true;
    }

    // m_Height is the distance between the centres of the round ends, so radius 0.3 and height 1.2
    // make a capsule 1.8 long.
    PxCapsuleGeometry Geometry() const { return PxCapsuleGeometry(m_Radius, 0.5f * m_Height); }
    PxShape& Shape() const { return m_Shape; }
    void PlaceActor()
    {
        // Only the position is given here; the tilt onto the up direction sits in the shape's
        // local pose, set by createController.
        m_Actor.setGlobalPose(PxTransform(PxVec3(PxReal(m_Position.x), PxReal(m_Position.y), PxReal(m_Position.z))), true);
    }

private:
    enum Pass
    {
        kUp,
        kSide,
        kDown
    };

    void GatherObstacles(const PxVec3& start, const PxVec3& disp, const PxControllerFilters& filters);
    bool Nearest(const PxVec3& position, const PxVec3& direction, PxReal length, const PxControllerFilters& filters, PassHit& best);
    // Runs one pass from position; answers the flags it met and, for the down pass, whether the
    // ground it stopped on was too steep.
    PxU32 RunPass(PxVec3& position, const PxVec3& motion, Pass pass, const PxControllerFilters& filters, bool& steepGround);
    PxU32 Walk(PxVec3& position, const PxVec3& disp, bool withStep, const PxControllerFilters& filters, bool& steepGround);
    void Report(Obstacle& obstacle, const PassHit& hit, const PxVec3& direction, PxReal length);
    // The limit is compared as the cosine of the slope angle: with 0.707, a 30 degree slope
    // (0.866) is walkable and a 60 degree one (0.5) is not. A limit of 0 or less accepts whatever
    // faces up at all; walls and ceilings are never walkable.
    bool Walkable(const PxVec3& normal) const
    {
        const PxReal up = Dot(normal, m_Up);
        return up > 0.0f && (m_SlopeLimit <= 0.0f || up >= m_SlopeLimit);
    }

    ControllerManagerImpl& m_Manager;
    PxRigidDynamic& m_Actor;
    PxShape& m_Shape;
    PxExtendedVec3 m_Position;
    PxVec3 m_Up;
    PxReal m_SlopeLimit;
    PxReal m_ContactOffset;
    PxReal m_StepOffset;
    PxReal m_Radius;
    PxReal m_Height;
    PxUserControllerHitReport* m_Report;
    PxControllerNonWalkableMode::Enum m_NonWalkable;
    PxCapsuleClimbingMode::Enum m_Climbing;
    void* m_UserData;
    // Filled at the start of a move and emptied at its end. It is shared by all the passes of that
    // move.
    std::vector<Obstacle> m_Obstacles;
};

// Creates controllers and keeps track of the live ones. A controller is deleted by its own
// release(), which first takes it off m_Controllers; a stale entry there would be dereferenced by
// ControllerOf.
class ControllerManagerImpl final : public PxControllerManager
{
public:
    explicit ControllerManagerImpl(PxScene& scene) : m_Scene(scene) {}
    PxU32 getNbControllers() const override { return PxU32(m_Controllers.size()); }
    PxController* getController(PxU32 index) override { return index < m_Controllers.size() ? m_Controllers[index] : nullptr; }
    PxScene& getScene() const override { return m_Scene; }
    PxController* createController(const PxControllerDesc& desc) override;
    void purgeControllers() override
    {
        // release() removes the controller from this list, which is what ends the loop. Taking the
        // last one spares shifting the others.
        while (!m_Controllers.empty())
            m_Controllers.back()->release();
    }
    void release() override
    {
        // Controllers call back into this manager when released, so they must go before it does.
        purgeControllers();
        internal::DeleteObject(this);
    }

    // The controller whose shape this is; null for every other shape.
    CapsuleControllerImpl* ControllerOf(const PxShape* shape) const
    {
        for (CapsuleControllerImpl* controller : m_Controllers)
            if (&controller->Shape() == shape)
                return controller;
        return nullptr;
    }
    void Remove(CapsuleControllerImpl* controller)
    {
        m_Controllers.erase(std::remove(m_Controllers.begin(), m_Controllers.end(), controller), m_Controllers.end());
    }

private:
    PxScene& m_Scene;
    std::vector<CapsuleControllerImpl*> m_Controllers;
};

PxController* ControllerManagerImpl::createController(const PxControllerDesc& desc)
{
    // The type has to be settled before the cast to the capsule description below.
    if (desc.getType() != PxControllerShapeType::eCAPSULE || !desc.isValid())
    {
        internal::ReportError(eINVALID_PARAMETER, __FILE__, __LINE__, "PxControllerManager::createController: the description is not valid.");
        return nullptr;
    }
    const PxCapsuleControllerDesc& capsule = static_cast<const PxCapsuleControllerDesc&>(desc);
    const PxReal upLength = Length(desc.upDirection);
    if (!(upLength > 0.0f) || !Finite(desc.upDirection) || !std::isfinite(desc.position.x) || !std::isfinite(desc.position.y) ||
        !std::isfinite(desc.position.z))
    {
        internal::ReportError(eINVALID_PARAMETER, __FILE__, __LINE__,
                              "PxControllerManager::createController: the position and up direction must be finite.");
        return nullptr;
    }
    // Walkable, CapsuleAxisTo and the splitting of motion in Walk all rely on unit length: (0,2,0)
    // becomes (0,1,0) here.
    const PxVec3 up = Scale(desc.upDirection, 1.0f / upLength);
    const PxVec3 centre(PxReal(desc.position.x), PxReal(desc.position.y), PxReal(desc.position.z));
    PxRigidDynamic* actor = m_Scene.getPhysics().createRigidDynamic(PxTransform(centre));
    if (actor == nullptr)
        return nullptr;
    // Kinematic, so gravity and contacts do not push the actor about; it goes where PlaceActor
    // puts it.
    actor->setRigidBodyFlag(eKINEMATIC, true);
    PxShape* shape = actor->createShape(PxCapsuleGeometry(capsule.radius, 0.5f * capsule.height), *desc.material,
                                        PxTransform(PxVec3(), CapsuleAxisTo(up)));
    if (shape == nullptr)
    {
        actor->release();
        return nullptr;
    }
    shape->setContactOffset(desc.contactOffset);
    CapsuleControllerImpl* controller = internal::NewObject<CapsuleControllerImpl>("PxCapsuleController", *this, capsule, *actor, *shape, up);
    if (controller == nullptr)
    {
        // No controller exists yet to answer for the actor, so it is released here, as on the
        // failure path above.
        actor->release();
        return nullptr;
    }
    // The actor enters the scene only once its controller exists, so a failed creation never shows
    // up in the scene.
    m_Scene.addActor(*actor);
    m_Controllers.push_back(controller);
    return controller;
}

void CapsuleControllerImpl::release()
{
    // Leaves the list first, so the manager holds no pointer to a deleted controller. The deletion
    // comes last because the lines before it use members.
    m_Manager.Remove(this);
    m_Actor.release();
    internal::DeleteObject(this);
}

// Collects the move's obstacles in the overlap's pre-filter, so no exact overlap test runs.
class ObstacleCollector final : public PxQueryFilterCallback
{
public:
    ObstacleCollector(CapsuleControllerImpl& self, const ControllerManagerImpl& manager, const PxControllerFilters& filters,
                      std::vector<Obstacle>& obstacles)
        : m_Self(self), m_Manager(manager), m_Filters(filters), m_Obstacles(obstacles)
    {
    }
    // The answer is eNONE on every path: what counts is the entry added to m_Obstacles, and the
    // overlap itself ends without hits.
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxU32& flags) override
    {
        // The capsule's own shape would hold back every sweep, and triggers are not solid.
        if (shape == &m_Self.Shape() || (shape->getFlags() & eTRIGGER_SHAPE) != 0)
            return PxQueryHitType::eNONE;
        // Another controller's shape is put only to the controller filter, and other shapes only
        // to the program's query filter. An absent filter lets the shape through, and from the
        // query filter any answer but eNONE makes it an obstacle.
        CapsuleControllerImpl* other = m_Manager.ControllerOf(shape);
        if (other != nullptr)
        {
            if (m_Filters.mCCTFilterCallback != nullptr && !m_Filters.mCCTFilterCallback->filter(m_Self, *other))
                return PxQueryHitType::eNONE;
        }
        else if (m_Filters.mFilterCallback != nullptr && (m_Filters.mFilterFlags & PxQueryFlag::ePREFILTER) != 0 &&
                 m_Filters.mFilterCallback->preFilter(filterData, shape, actor, flags) == PxQueryHitType::eNONE)
            return PxQueryHitType::eNONE;
        PxShape* mutableShape = const_cast<PxShape*>(shape);
        PxRigidActor& owner = mutableShape->getActor();
        const PxGeometryHolder geometry = mutableShape->getGeometry();
        const PxTransform pose = Compose(owner.getGlobalPose(), mutableShape->getLocalPose());
        m_Obstacles.push_back(Obstacle{mutableShape, &owner, other, geometry, pose, PxGeometryQuery::getWorldBounds(geometry.any(), pose, 1.0f), false});
        return PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eNONE; }

private:
    CapsuleControllerImpl& m_Self;
    const ControllerManagerImpl& m_Manager;
    const PxControllerFilters& m_Filters;
    std::vector<Obstacle>& m_Obstacles;
};

void CapsuleControllerImpl::GatherObstacles(const PxVec3& start, const PxVec3& disp, const PxControllerFilters& filters)
{
    m_Obstacles.clear();
    // Outside a scene nothing is gathered, so the move runs unhindered.
    PxScene* scene = m_Actor.getScene();
    if (scene == nullptr)
        return;
    // The box of every place the three passes can take the capsule, with room for the skin.
    const PxReal reach = m_Radius + 0.5f * m_Height + m_StepOffset + 2.0f * m_ContactOffset + 0.01f;
    // With radius 0.3, height 1.2, step 0.3 and contact offset 0.05, reach is 1.31. A motion of
    // (2,0,0) then gives half extents (2.31, 1.31, 1.31) about a centre 1 along x from the start.
    const PxVec3 half(std::fabs(disp.x) * 0.5f + reach, std::fabs(disp.y) * 0.5f + reach, std::fabs(disp.z) * 0.5f + reach);
    const PxVec3 centre = Add(start, Scale(disp, 0.5f));
    PxFilterData data;
    if (filters.mFilterData != nullptr)
        data = *filters.mFilterData;
    ObstacleCollector collector(*this, m_Manager, filters, m_Obstacles);
    PxOverlapBuffer none;
    // ePREFILTER is set whatever the caller's flags say, because the collector does its work
    // there. Of the caller's flags only the static and dynamic choices are passed on.
    scene->overlap(PxBoxGeometry(half), PxTransform(centre), none,
                   PxQueryFilterData(data, (filters.mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) | PxQueryFlag::ePREFILTER),
                   &collector);
}

// Sweeps the capsule against the gathered obstacles and keeps the closest hit that resists the
// motion. The sweep runs the contact offset further than length, so that RunPass can also stop
// short of a surface lying just past the end of the motion.
bool CapsuleControllerImpl::Nearest(const PxVec3& position, const PxVec3& direction, PxReal length, const PxControllerFilters& filters,
                                    PassHit& best)
{
    const PxCapsuleGeometry capsule = Geometry();
    const PxTransform pose(position, CapsuleAxisTo(m_Up));
    // The box the sweep passes through, a little grown: what lies outside it cannot be met.
    PxBounds3 swept = PxGeometryQuery::getWorldBounds(capsule, pose, 1.0f);
    const PxBounds3 end = PxGeometryQuery::getWorldBounds(capsule, PxTransform(Add(position, Scale(direction, length + m_ContactOffset)), pose.q), 1.0f);
    constexpr PxReal kGrow = 1e-3f;
    swept.minimum = PxVec3(std::min(swept.minimum.x, end.minimum.x) - kGrow, std::min(swept.minimum.y, end.minimum.y) - kGrow,
                           std::min(swept.minimum.z, end.minimum.z) - kGrow);
    swept.maximum = PxVec3(std::max(swept.maximum.x, end.maximum.x) + kGrow, std::max(swept.maximum.y, end.maximum.y) + kGrow,
                           std::max(swept.maximum.z, end.maximum.z) + kGrow);
    bool found = false;
    for (const Obstacle& obstacle : m_Obstacles)
    {
        if (!Overlap(swept, obstacle.bounds))
            continue;
        PxSweepHit hit;
        if (!PxGeometryQuery::sweep(direction, length + m_ContactOffset, capsule, pose, obstacle.geometry.any(), obstacle.pose, hit,
                                    PxHitFlag::eDEFAULT | PxHitFlag::eMTD))
            continue;
        // With eMTD, a sweep that starts overlapped answers with the way out: a normal and a
        // distance of zero or below, which is negated into depth further down.
        const bool initial = (hit.flags & PxHitFlag::eMTD) != 0;
        // A touch at the start that the motion leaves does not hold it back.
        if (initial && Dot(hit.normal, direction) >= -1e-6f)
            continue;
        // Controllers were already settled by their own filter while gathering. The post-filter
        // receives the hit, so its actor and shape are filled in first.
        if (obstacle.controller == nullptr && filters.mFilterCallback != nullptr && (filters.mFilterFlags & PxQueryFlag::ePOSTFILTER) != 0)
        {
            hit.actor = obstacle.actor;
            hit.shape = obstacle.shape;
            if (filters.mFilterCallback->postFilter(filters.mFilterData != nullptr ? *filters.mFilterData : PxFilterData(), hit) ==
                PxQueryHitType::eNONE)
                continue;
        }
        const PxReal distance = initial ? 0.0f : hit.distance;
        // Ties keep the obstacle gathered first. An overlap at the start counts as distance 0, so
        // no later hit replaces it.
        if (found && distance >= best.distance)
            continue;
        found = true;
        best.obstacle = &obstacle;
        best.distance = distance;
        best.depth = initial ? -hit.distance : 0.0f;
        best.normal = hit.normal;
        best.position = hit.position;
        best.face = hit.faceIndex;
    }
    return found;
}

void CapsuleControllerImpl::Report(Obstacle& obstacle, const PassHit& hit, const PxVec3& direction, PxReal length)
{
    if (obstacle.reported || m_Report == nullptr)
        return;
    obstacle.reported = true;
    if (obstacle.controller != nullptr)
    {
        PxControllersHit record;
        record.controller = this;
        record.other = obstacle.controller;
        record.worldPos = PxExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
        record.worldNormal = hit.normal;
        // Direction and length describe the motion still left when the obstacle was met, not the
        // whole displacement of the move.
        record.dir = direction;
        record.length = length;
        m_Report->onControllerHit(record);
        return;
    }
    PxControllerShapeHit record;
    record.controller = this;
    record.shape = obstacle.shape;
    record.actor = obstacle.actor;
    record.triangleIndex = hit.face;
    record.worldPos = PxExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
    record.worldNormal = hit.normal;
    record.dir = direction;
    record.length = length;
    m_Report->onShapeHit(record);
}

PxU32 CapsuleControllerImpl::RunPass(PxVec3& position, const PxVec3& motion, Pass pass, const PxControllerFilters& filters, bool& steepGround)
{
    // Bounds the work in corners, where each slide can meet another surface. Motion left after the
    // last round is dropped.
    constexpr int kMaxIterations = 10;
    PxU32 flags = 0;
    PxVec3 remaining = motion;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration)
    {
        const PxReal length = Length(remaining);
        if (length <= 1e-6f)
            break;
        const PxVec3 direction = Scale(remaining, 1.0f / length);
        PassHit hit;
        if (!Nearest(position, direction, length, filters, hit))
        {
            position = Add(position, remaining);
            break;
        }
        // The const is cast away only to set the reported mark on an entry of this controller's
        // own list. Reporting comes before the push-out, so an obstacle the capsule started inside
        // is reported too.
        Report(*const_cast<Obstacle*>(hit.obstacle), hit, direction, length);
        if (hit.depth > 1e-4f)
        {
            // Started inside: pushed out first, the motion goes on from there.
            position = Add(position, Scale(hit.normal, hit.depth));
            // The remaining motion is unchanged, so the next round sweeps it again from the new
            // place; the push-out still uses up a round.
            continue;
        }
        // With a contact offset of 0.1, a motion of 1 that meets a surface at 0.6 advances 0.5 and
        // keeps 0.5 for sliding. A surface already nearer than the offset gives 0, never a step
        // back.
        const PxReal advance = std::max(0.0f, std::min(length, hit.distance - m_ContactOffset));
        position = Add(position, Scale(direction, advance));
        remaining = Scale(direction, length - advance);
        const bool walkable = Walkable(hit.normal);
        if (pass == kUp)
        {
            flags |= PxControllerCollisionFlag::eCOLLISION_UP;
            // The rest of an upward motion is dropped, since sliding along a slanted ceiling would
            // carry the capsule sideways.
            break;
        }
        if (pass == kDown)
        {
            if (Dot(hit.normal, m_Up) > 0.0f)
                flags |= PxControllerCollisionFlag::eCOLLISION_DOWN;
            // The last surface met decides: walkable ground reached after sliding down a steep
            // slope clears the mark, while falling free after the slope leaves it set.
            steepGround = !walkable;
            // Walkable ground holds the capsule; steeper ground lets it slide down.
            if (walkable || Dot(hit.normal, m_Up) <= 0.0f)
                break;
        }
        PxVec3 normal = hit.normal;
        if (pass == kSide)
        {
            if (!walkable)
                flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
            // Constrained climbing: what is not walkable cannot lift the capsule in the side pass.
            if (!walkable && m_Climbing == PxCapsuleClimbingMode::eCONSTRAINED)
            {
                // Treats the steep slope as an upright wall. With up = +Y, normal (0.8,0.6,0)
                // becomes (1,0,0), so a motion of (-1,0,0) stops dead instead of creeping further
                // into the slope. A normal with almost no sideways part is kept as it is.
                const PxVec3 flat = Sub(normal, Scale(m_Up, Dot(normal, m_Up)));
                const PxReal flatLength = Length(flat);
                if (flatLength > 1e-4f)
                    normal = Scale(flat, 1.0f / flatLength);
            }
        }
        // Only the part going into the surface is taken away: (1,-1,0) against normal (0,1,0)
        // leaves (1,0,0). Motion already leaving the surface is untouched.
        const PxReal into = Dot(remaining, normal);
        if (into < 0.0f)
            remaining = Sub(remaining, Scale(normal, into));
        if (pass == kSide)
        {
            // The side pass never gains height on its own beyond what walkable ground gives.
            const PxReal rise = Dot(remaining, m_Up);
            // Sliding can turn sideways motion into climbing: (-1,0,0) against normal (0.8,0.6,0)
            // becomes (-0.36,0.48,0). When that slope is not walkable the 0.48 is removed again.
            if (rise > 0.0f && !walkable)
                remaining = Sub(remaining, Scale(m_Up, rise));
        }
    }
    return flags;
}

// Splits the displacement along the up direction and runs the passes in the order up, side, down.
// The lift has to come before the side pass to clear low steps, and the down pass then gives it
// back and finds the ground.
PxU32 CapsuleControllerImpl::Walk(PxVec3& position, const PxVec3& disp, bool withStep, const PxControllerFilters& filters, bool& steepGround)
{
    const PxReal vertical = Dot(disp, m_Up);
    const PxVec3 side = Sub(disp, Scale(m_Up, vertical));
    const bool moving = Length(side) > 1e-6f;
    // Without sideways motion there is no step to climb, so a purely vertical move is not lifted
    // by the offset.
    const PxReal step = withStep && moving ? m_StepOffset : 0.0f;
    PxU32 flags = 0;
    const PxReal upward = std::max(vertical, 0.0f) + step;
    PxReal lifted = 0.0f;
    if (upward > 0.0f)
    {
        const PxVec3 before = position;
        PxU32 up = RunPass(position, Scale(m_Up, upward), kUp, filters, steepGround);
        // Only a motion asked to go up reports what was above.
        if (vertical > 0.0f)
            flags |= up;
        // Measured rather than assumed, because a ceiling may have cut the lift short.
        lifted = Dot(Sub(position, before), m_Up);
    }
    if (moving)
        flags |= RunPass(position, side, kSide, filters, steepGround);
    // Only the step part of the lift is undone. A rise of 0.5 with step 0.3 goes up 0.8 and down
    // 0.3; if a ceiling allows just 0.2 of a pure step lift, only 0.2 is taken back. A downward
    // request is added on top.
    const PxReal downward = std::min(step, lifted) + std::max(-vertical, 0.0f);
    // A second walk arrives with the mark set by the first and may have no down pass to overwrite
    // it.
    steepGround = false;
    if (downward > 0.0f)
        flags |= RunPass(position, Scale(m_Up, -downward), kDown, filters, steepGround);
    return flags;
}

PxU32 CapsuleControllerImpl::move(const PxVec3& disp, PxReal minDist, PxReal, const PxControllerFilters& filters, const PxObstacleContext*)
{
    // A refused move changes nothing and reports nothing. The finite test is needed because
    // comparisons with NaN are false and would let it through.
    if (!Finite(disp) || Length(disp) < minDist || Length(disp) == 0.0f)
        return 0;
    const PxVec3 start(PxReal(m_Position.x), PxReal(m_Position.y), PxReal(m_Position.z));
    GatherObstacles(start, disp, filters);
    PxVec3 position = start;
    bool steepGround = false;
    PxU32 flags = Walk(position, disp, true, filters, steepGround);
    // Ended higher on ground too steep to walk: the step offset climbed it, so the move is made
    // again without one.
    if (steepGround && m_StepOffset > 0.0f && Dot(Sub(position, start), m_Up) > std::max(Dot(disp, m_Up), 0.0f) + 1e-4f)
    {
        // The obstacles are kept for the second walk, along with their reported marks, so the
        // callbacks do not hear of the same one twice. The first walk's flags are replaced, not
        // merged.
        position = start;
        flags = Walk(position, disp, false, filters, steepGround);
    }
    // The entries hold plain pointers to shapes and actors that may be released after the move, so
    // none are kept.
    m_Obstacles.clear();
    // Stored only now, so a report callback that asks for the position during the move still gets
    // the starting one.
    m_Position = PxExtendedVec3(position.x, position.y, position.z);
    PlaceActor();
    return flags;
}
}

// Null when the manager cannot be made. It keeps a reference to the scene, which must therefore
// outlive it, and it is deleted through its own release().
PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return internal::NewObject<ControllerManagerImpl>("PxControllerManager", scene);
}
}
