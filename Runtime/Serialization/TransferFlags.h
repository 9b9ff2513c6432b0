#pragma once
#include <cstdint>

// Ids of the transfer kinds (the keys of the script-field table registry).
enum TransferKindId
{
    kTransferKindBinaryRead = 1,
    kTransferKindBinaryWrite = 3,
    kTransferKindSafeRead = 5,
    kTransferKindTypeTree = 6,
    kTransferKindPPtrRemap = 7,
    kTransferKindJsonWrite = 8,
    kTransferKindJsonRead = 9
};

// The transfer flags word at the head of every transfer object.
enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    kTransferPersistentIDs = 0x1,
    kTransferSkipMetaMarked = 0x2,
    kTransferCloning = 0x80,
    kTransferPlayerFile = 0x100,
    kTransferSwapBytes = 0x200,
    kTransferInternalPass = 0x2000,
    kTransferSkipHierarchy = 0x4000,
    kTransferResolveFromMemory = 0x800000,
    kTransferBuiltinResources = 0x1000000,
    kTransferReferenceScan = 0x2000000,
    kTransferCloneRead = 0x10000000
};

// Meta flags given per field and recorded in its type-tree node.
enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    kMetaBit0 = 0x1,
    kMetaBit4 = 0x10,
    kMetaFollowReference = 0x40,
    kMetaBit8 = 0x100,
    kMetaAlignBytes = 0x4000,
    kMetaAnyChildAligns = 0x8000,
    kMetaSkippable = 0x80000,
    kMetaCompactStyle = 0x200000,
    kMetaBit22 = 0x400000,
    kMetaBit23 = 0x800000,
    kMetaBit24 = 0x1000000,
    kMetaBit25 = 0x2000000,
    kMetaBit26 = 0x4000000
};
