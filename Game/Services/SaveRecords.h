#pragma once
// The maker of the game's saved records: a new record with every number 0, every flag false and
// every reference null, until the save manager fills it. Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// A new record of the class with every field zero.
template<class Record> Record* NewRecord();
