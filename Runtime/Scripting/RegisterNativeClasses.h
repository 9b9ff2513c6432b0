#pragma once

// Registers the simple value types and every native class of the engine with the type registry,
// each tagged with its module's name. Classes whose code is not part of the program yet keep a
// record without a factory, so their class IDs stay known. Main thread, once, at engine start.
void RegisterNativeClasses();
