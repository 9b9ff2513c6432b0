#include "Modules/Wind/WindManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The head links to itself while the list is empty; going away it unlinks whatever is left.
struct WindZoneList : WindZoneNode
{
    WindZoneList() : WindZoneNode{this, this, nullptr} {}
    ~WindZoneList()
    {
        WindZoneNode* node = next;
        while (node != this)
        {
            WindZoneNode* following = node->next;
            node->previous = nullptr;
            node->next = nullptr;
            node = following;
        }
        previous = next = this;
    }
};

LazyStaticObject<WindZoneList> s_WindZones(kMemWind);

// The zero vector for a zero direction, which a plain normalization would turn into NaN.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f::zero;
}

float SqrDistanceToBox(const Vector3f& point, const AABB& box)
{
    const Vector3f minimum = box.GetMin();
    const Vector3f maximum = box.GetMax();
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        float outside = 0.0f;
        if (point[axis] < minimum[axis])
            outside = minimum[axis] - point[axis];
        else if (point[axis] > maximum[axis])
            outside = point[axis] - maximum[axis];
        sum += outside * outside;
    }
    return sum;
}

void NoWindCallback() {}

// The particle forces read the zones through the particle layer's hooks, filled before main runs.
size_t CountWindSources()
{
    size_t count = 0;
    const WindZoneNode* list = GetWindZoneList();
    for (const WindZoneNode* node = list->next; node != list; node = node->next)
        ++count;
    return count;
}

size_t ReadWindSources(ExternalForceSourceInput* out, size_t capacity)
{
    size_t n = 0;
    const WindZoneNode* list = GetWindZoneList();
    for (const WindZoneNode* node = list->next; node != list && n < capacity; node = node->next)
    {
        const WindZone& zone = *node->zone;
        Transform* transform = zone.gameObject != nullptr ? zone.gameObject->QueryComponent<Transform>() : nullptr;
        ExternalForceSourceInput& source = out[n++];
        Matrix4x4f matrix;
        matrix.SetIdentity();
        if (transform != nullptr)
            matrix = transform->GetLocalToWorldMatrix();
        source.position = matrix.GetPosition();
        source.direction = Vector3f(matrix.Get(0, 2), matrix.Get(1, 2), matrix.Get(2, 2));
        source.mode = zone.mode;
        source.radius = zone.radius;
        source.main = zone.windMain;
        source.pulseMagnitude = zone.windPulseMagnitude;
        source.pulseFrequency = zone.windPulseFrequency;
    }
    return n;
}

struct WindSourceHooksInstaller
{
    WindSourceHooksInstaller()
    {
        ExternalForceSourceHooks& hooks = GetExternalForceSourceHooks();
        hooks.count = &CountWindSources;
        hooks.read = &ReadWindSources;
    }
} s_WindSourceHooksInstaller;
}

WindZoneNode* GetWindZoneList()
{
    return &s_WindZones.GetOrCreate();
}

bool ComputeWindZoneForce(const WindZone& zone, const AABB& box, WindForce& out)
{
    Transform* transform = zone.gameObject != nullptr ? zone.gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return false;
    if (zone.mode != 0)
    {
        // A radius of 0 would make the falloff 0/0 for a box around the zone, and NaN passes
        // every "not above 0" test: such a zone has no reach at all.
        if (!(zone.radius > 0.0f))
            return false;
        const Vector3f position = transform->GetPosition();
        const float distanceSquared = SqrDistanceToBox(position, box);
        if (1.0f - distanceSquared / (zone.radius * zone.radius) <= 0.0f)
            return false;
        const Vector3f& centre = box.m_Center;
        const float height = (centre.y + box.m_Extent.y) - (centre.y - box.m_Extent.y);
        const Vector3f target(centre.x, centre.y + height * 0.25f, centre.z);
        out.direction = NormalizeOrZero(target - position);
        out.strength = zone.windMain;
        return true;
    }
    out.direction = NormalizeOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    out.strength = zone.windMain;
    return true;
}

Vector3f ComputeTotalWind(const WindZoneNode* list, const AABB& box, int32_t mode)
{
    Vector3f total = Vector3f::zero;
    for (const WindZoneNode* node = list->next; node != list; node = node->next)
    {
        const WindZone& zone = *node->zone;
        WindForce force;
        if (zone.mode != mode || !ComputeWindZoneForce(zone, box, force))
            continue;
        total += force.direction * force.strength;
    }
    return total;
}

void RegisterWindModule()
{
    GetModuleRegistry().RegisterModule(&GetWindModuleRuntimeTypes(), &NoWindCallback, &NoWindCallback, &NoWindCallback);
}
