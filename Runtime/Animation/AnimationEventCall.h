#pragma once
// The call of one clip event on the scripts of a game object: every script component of an
// active game object whose class has the event's function receives it, in component order, with
// the argument its parameter asks for. Immediate destruction is refused while a handler runs.
// Main thread only.
#include <cstdint>

struct AnimationEvent;
class AnimationState;
class Object;
namespace Zelko
{
class Component;
}

// Calls `event` on the scripts of the component's game object. The state, animator state
// information (36 bytes) and clip information (8 bytes) are handed to handlers that take the
// whole event record; each may be null. `event` may be an entry of a list that a handler changes:
// it is copied before the first call. Scripts added by a handler are called in the same walk.
void FireAnimationEvent(const AnimationEvent& event, Zelko::Component& target, AnimationState* sender,
                        const void* stateInfo, const void* clipInfo);

// The clip's own event firing (AnimationClip::FireEvents) calls this: a target that is a
// component receives the event as above, with no sending state.
void FireAnimationEventOnObject(const AnimationEvent& event, Object& target, const void* stateInfo, const void* clipInfo);
