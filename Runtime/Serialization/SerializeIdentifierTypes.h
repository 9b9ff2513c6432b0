/*
 * Gives the 16-byte identifier types their stored type names and field lists; each Transfer passes
 * the parts in ascending index order, and the same code serves reading and writing.
 */
#pragma once
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/ZelkoGUID.h"

// Stored forms of the 16-byte identifiers: a GUID as four unsigned words "data[0]".."data[3]",
// a Hash128 as sixteen bytes "bytes[0]".."bytes[15]". Stateless.

template<>
struct SerializeTraits<ZelkoGUID>
{
    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    static void Transfer(ZelkoGUID& guid, TransferFunction& transfer)
    {
        // The GUID goes through as whole words, so a transfer that converts byte order does so
        // within each word, while the order of the four words stays fixed.
        transfer.Transfer(guid.data[0], "data[0]");
        transfer.Transfer(guid.data[1], "data[1]");
        transfer.Transfer(guid.data[2], "data[2]");
        transfer.Transfer(guid.data[3], "data[3]");
    }
};

template<>
struct SerializeTraits<Hash128>
{
    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    static void Transfer(Hash128& hash, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        // Single bytes have no byte order to convert, unlike the GUID's words.
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(hash.bytes[i], kNames[i]);
    }
};
