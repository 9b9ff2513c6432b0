#pragma once

// Why OnAfterLoad runs: bits that may combine. A read from a file passes kDidLoadFromDisk, both
// of its bits.
enum AwakeFromLoadMode
{
    kDefaultAwakeFromLoad = 0,
    // The object's data was read from a serialized file.
    kLoadedFromFileAwakeFromLoad = 1,
    // OnAfterLoadThreaded has already run on the object.
    kThreadedAwakeFromLoad = 2,
    kDidLoadFromDisk = kLoadedFromFileAwakeFromLoad | kThreadedAwakeFromLoad,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    // The component became active on an active game object.
    kActivateAwakeFromLoad = 8,
    // An animated property was written.
    kAnimationAwakeFromLoad = 16
};
