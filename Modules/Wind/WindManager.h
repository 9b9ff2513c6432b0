#pragma once
// The wind module's list of active wind zones and the two wind queries over it. The list is a
// circular doubly linked list behind a head node created at engine start-up and freed at shutdown;
// no component of this program links zones into it, so it stays empty, but readers (particle
// forces, tree wind) walk it without a lock and the queries work on any list.
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include <cstdint>

class GameObject;

// The fields of a wind zone the queries read. Mode 0 is directional (along the transform's
// forward axis); any other mode is spherical (acts within its radius of the transform's position).
struct WindZone
{
    GameObject* gameObject;
    int32_t mode;
    float radius;
    float windMain;
    // The pulse the particle forces add to the main strength over time.
    float windPulseMagnitude = 0.0f;
    float windPulseFrequency = 0.0f;
};

struct WindZoneNode
{
    WindZoneNode* previous;
    WindZoneNode* next;
    WindZone* zone; // null for the head
};

struct WindForce
{
    Vector3f direction;
    float strength;
};

// The head of the active zones, created on first access if start-up has not made it yet.
WindZoneNode* GetWindZoneList();

// Whether the zone acts on the box (centre and extents), and with which force. A spherical zone
// acts when the box comes closer than its radius, pushing towards a point a quarter of the box's
// height above its centre with the zone's full main strength; one whose radius is not above 0
// never acts. A directional zone always acts. out is untouched when the zone does not act.
bool ComputeWindZoneForce(const WindZone& zone, const AABB& box, WindForce& out);

// The sum of direction × strength over the zones of the list with this mode that act on the box.
Vector3f ComputeTotalWind(const WindZoneNode* list, const AABB& box, int32_t mode);

// The 16th module registration: the wind module's descriptor and three callbacks that do nothing.
void RegisterWindModule();
