#pragma once
// The tags of a stored subshader or pass: held as interned tag ids (name id to value id), stored
// as a "map" of string pairs under "tags". Reading merges into the held entries (an equal key's
// value is replaced, others stay); of stored pairs with equal keys the first counts. Writing
// lists the names in byte-wise order; two ids of the same name give one entry, the value of the
// larger key id winning. A plain value of its parsed form; one thread at a time.
#include <map>
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"

struct SerializedTagMap
{
    std::map<ShaderTagID, ShaderTagID> tags;

    static constexpr uint64_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "SerializedTagMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
