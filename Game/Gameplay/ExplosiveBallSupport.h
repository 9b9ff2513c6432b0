#pragma once
// An explosive piece, made by the piece breaker: a parent object whose first child carries the
// ExplosiveBall, a rigid body and an audio source, with its ExplosiveFuseZone trigger partner. At
// start the piece blasts nearby props away and grows to full size; it stays on its vertical line. A
// hard hit by a boosted ball, or an actor, ignites it; once ignited, a key object that stays in its
// fuse zone for the fuse time detonates it: the piece goes and balls appear in its place. A fused
// piece stands for an entry of the ball sequence: used up (detonated, or off the field), it makes
// the spawner go on. A piece detonates at most once. Main thread.
#include "Game/Gameplay/ExplosiveBall.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Makes the explosive pieces of a level, at its spawn point (a tie-break or a special entry of
// the ball sequence, with a fuse) or at a given point (for props, without one), keeps the list of
// the pieces it made until each is forgotten, and registers every piece with the explosive
// indicator. A fuse ignites its piece and throws it upwards after fuseDelay seconds, unless the
// piece is gone by then. One per level scene, on the registry's breaker object. Main thread.

// The explosive ball of a piece: the component on its first child; raises when there is none.
ExplosiveBall* BallOfPiece(ZelkoEngine::GameObject* piece);
