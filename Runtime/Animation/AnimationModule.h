#pragma once

// The animation module's registration: its runtime-type list and the module callbacks that
// install the animation interface with the skin-matrix routine at start-up and remove them, in
// reverse order, at shutdown. Called once by the static module registration, main thread.
struct MonoScriptCache;

namespace AnimationModule
{
void Register();
}

// The script-class callback the module's load registers: marks a class that is or derives from
// the state-machine behaviour class, and one that carries the shared-between-animators attribute
// (or one derived from it), on its cache record for the animator's state-machine behaviours.
void ClassifyAnimationScriptClass(MonoScriptCache& record);
