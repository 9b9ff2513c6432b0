#pragma once
// The reachability walk: from given roots and from the static fields, through every registered
// reference field and reference array, reporting the live objects of one class (and its
// subclasses) in batches. The caller stops the world around it through its callbacks; the walk
// itself runs on the calling thread.
#include "Platform/ManagedRuntime/ManagedObject.h"

typedef void (*ManagedLivenessReport)(ManagedObject** objects, int count, void* userData);
typedef void (*ManagedLivenessWorldCallback)();

struct ManagedLivenessState;

ManagedLivenessState* BeginManagedLiveness(ManagedClass* filter, int maxCount, ManagedLivenessReport report, void* userData,
                                           ManagedLivenessWorldCallback stopWorld, ManagedLivenessWorldCallback startWorld);
void ManagedLivenessFromRoot(ManagedObject* root, ManagedLivenessState* state);
void ManagedLivenessFromStatics(ManagedLivenessState* state);
void EndManagedLiveness(ManagedLivenessState* state);
