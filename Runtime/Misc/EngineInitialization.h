#pragma once

// Engine start without graphics, as far as the object model goes (after RuntimeInitialize has set
// up the object system and the message list): the file reader, the persistent manager, the native classes, then
// numbering of the types, numbering of the messages, the manager table's slot classes, the
// classes' initialize callbacks and the core's player-loop steps. Main thread, once.
void InitializeEngineNoGraphics();
// Graphics start: the classes' post-initialize callbacks, the message dispatch bits, then the
// built-in resource table.
void InitializeEngineGraphics();
// Engine shutdown: the built-in resources, the classes' cleanup callbacks and the persistent
// manager; RuntimeCleanup then releases the message list and the object system.
void CleanupEngine();
