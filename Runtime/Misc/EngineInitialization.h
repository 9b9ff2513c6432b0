#pragma once

// Engine start without graphics, as far as the object model goes (after RuntimeInitialize has set
// up the object system and the message list): the persistent manager, the native classes, then
// numbering of the types, numbering of the messages, the manager table's slot classes and the
// classes' initialize callbacks. Main thread, once.
void InitializeEngineNoGraphics();
// Graphics start: the classes' post-initialize callbacks, then the message dispatch bits.
void InitializeEngineGraphics();
// Engine shutdown: the classes' cleanup callbacks and the persistent manager; RuntimeCleanup then
// releases the message list and the object system.
void CleanupEngine();
