#pragma once
#include <cstdint>
#include "Runtime/Threading/AtomicStack.h"

// The slot a director object's handles point to. The director's pools own every node and free it
// only when the manager goes; a node's version is even, and raising it by 2 on release makes every
// handle issued before fail at once. Nodes move between threads through the lock-free pools only.
struct HandleNode
{
    AtomicNode link;
    int32_t version;
    void* target;
};

// A versioned reference to a playable, graph or output that is safe to test after the object is
// gone: it resolves only while its node still carries the version it was issued with. The owner
// issues it (GetHandle); everyone else only copies and tests it.
template<class T>
struct DirectorHandle
{
    HandleNode* node = nullptr;
    int32_t version = -1;

    bool IsValid() const { return node != nullptr && node->version == (version & ~1); }
    T* Resolve() const { return IsValid() ? static_cast<T*>(node->target) : nullptr; }
    bool operator==(const DirectorHandle& other) const { return node == other.node && version == other.version; }
};

class Playable;
class PlayableGraph;
class PlayableOutput;
using HPlayable = DirectorHandle<Playable>;
using HPlayableGraph = DirectorHandle<PlayableGraph>;
using HPlayableOutput = DirectorHandle<PlayableOutput>;

inline constexpr HPlayable kNullPlayableHandle{};
inline constexpr HPlayableGraph kNullPlayableGraphHandle{};
inline constexpr HPlayableOutput kNullPlayableOutputHandle{};

// The three handle-node pools the director manager keeps.
enum HandleNodeKind
{
    kHandleNodePlayable,
    kHandleNodeGraph,
    kHandleNodeOutput,
    kHandleNodeKindCount
};

// The version a node carries after its next release: raised by 2 with unsigned wrap-around, so a
// node reused for ever keeps an even version and never overflows.
inline int32_t NextHandleNodeVersion(int32_t version)
{
    return static_cast<int32_t>(static_cast<uint32_t>(version) + 2u);
}
