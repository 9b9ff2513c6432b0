/*
 * Stores a Hash128 as sixteen separately named single bytes, so the stored form is the same on
 * hosts of either byte order.
 */
#pragma once
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

// A Hash128 is stored as its 16 bytes in memory order, "bytes[0]" to "bytes[15]".
template<>
struct SerializeTraits<Hash128>
{
    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]",
                                               "bytes[4]", "bytes[5]", "bytes[6]", "bytes[7]",
                                               "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        // The index picks both the byte and its name, so the name table has to stay in ascending
        // order.
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.bytes[i], kNames[i]);
    }
};
