#pragma once
#include <cstdint>

struct RTTI;

// Registers the simple value types and every native class of the engine with the type registry,
// each tagged with its module's name. Classes whose code is not part of the program yet keep a
// record without a factory, so their class IDs stay known. Main thread, once, at engine start.
void RegisterNativeClasses();
// The type record of a native class by class ID, registered or not; null for IDs the program
// does not know.
const RTTI* FindNativeClassRecord(int32_t classID);
