#pragma once
// The lookup of an explosive piece's ball: the component on the piece's first child.
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Makes the explosive pieces of a level, at its spawn point (a tie-break or a special entry of
// the ball sequence, with a fuse) or at a given point (for props, without one), keeps the list of
// the pieces it made until each is forgotten, and registers every piece with the explosive
// indicator. A fuse ignites its piece and throws it upwards after fuseDelay seconds, unless the
// piece is gone by then. One per level scene, on the registry's breaker object. Main thread.

// The explosive ball of a piece: the component on its first child; raises when there is none.
ExplosiveBall* BallOfPiece(ZelkoEngine::GameObject* piece);
