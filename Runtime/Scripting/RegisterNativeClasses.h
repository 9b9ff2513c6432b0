#pragma once
#include <cstdint>

struct RTTI;

// Registers the simple value types and every native class of the engine with the type registry,
// each tagged with its module's name. Classes whose code is not part of the program yet keep a
// record without a factory, so their class IDs stay known. Main thread, once, at engine start.
void RegisterNativeClasses();
// The type record of a native class (or Object) by class ID, registered or not; null for an ID
// that is no native class of the program.
const RTTI* GetNativeClassRecord(int32_t classID);
