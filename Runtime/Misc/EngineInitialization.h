#pragma once

// Engine start without graphics (after RuntimeInitialize has set up the object system and the
// message list): the main thread, job system, batch deleter, native classes and type numbering,
// the serialization layer's class-ID remap, the asynchronous reader, the message table and the
// manager table's slot classes, the modules, the screen manager, the classes' initialize
// callbacks and the core's player-loop steps. Main thread, once. Every step handles its own
// failure, so the result is always true.
bool InitializeEngineNoGraphics();
// Graphics start: the engine version line, the classes' post-initialize callbacks, the message
// dispatch bits and the built-in resource table. A second call does nothing. Always true.
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();
bool AreBuiltinResourcesReady();
// Engine shutdown: every object and manager, the class callbacks, the modules, the graphics half,
// the batch deleter, the screen manager and, last, the job workers. The persistent manager and
// the job system themselves are the player's to destroy.
void CleanupEngine();
// Undoes InitializeEngineGraphics; nothing when it never ran. Always true.
bool CleanupEngineGraphics();
// The object teardown of CleanupEngine: scene roots, script instances, plain objects, then the
// managers from the last slot down and whatever remains.
void DestroyAllObjects();
