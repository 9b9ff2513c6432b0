#pragma once
#include <cstdint>
#include "Runtime/Director/Core/PlayableHandle.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LinkedList.h"

struct FrameData;
class Playable;
class PlayableGraph;
class PlayableOutput;

// A callback an output asks the director for in one phase; it receives every output that asked for
// it there, once per phase.
using PlayableOutputCallback = void (*)(const dynamic_array<PlayableOutput*>& outputs);
struct PlayableOutputCallbackEntry
{
    PlayableOutputCallback callback;
    int32_t phase;
};

// Where a graph delivers its result: one source playable and the output port of it that this
// output reads; every evaluation of the graph starts from its outputs. Its graph owns and destroys
// it; others keep an HPlayableOutput. The source is only kept as a handle, so a destroyed source
// reads as none. Main thread only.
class PlayableOutput : public ListElement
{
public:
    static constexpr int kAnyOutputKind = 3;

    PlayableOutput(uint32_t nameHash, PlayableGraph* graph);
    virtual ~PlayableOutput();
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    virtual void OnDestroy() {}
    // The playable kind this output accepts.
    virtual int GetOutputKind(const Playable* playable) const = 0;
    // Refuses a playable of another kind (keeping the source it had); null clears the source.
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnTargetDestroy(void*) {}
    virtual void SetSourceOutputPort(int port) { m_SourceOutputPort = port; }
    virtual void OnSourceChanged() = 0;
    // Appends the {callback, phase} entries this output needs; none by default.
    virtual void GetEvaluationCallbacks(dynamic_array<PlayableOutputCallbackEntry>&) const {}
    // Before the output's traversal in every evaluation; position is its place in the graph's list.
    virtual void OnPrepareFrame(const FrameData&, int) {}

    HPlayableOutput GetHandle();
    // The source unless it is gone or marked for destruction.
    Playable* GetSourcePlayable() const;
    // The source while its handle holds, even when it is marked for destruction.
    Playable* ResolveSource() const { return m_SourcePlayable.Resolve(); }
    int GetSourceOutputPort() const { return m_SourceOutputPort; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    uint32_t GetNameHash() const { return m_NameHash; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    bool IsSourceChanged() const { return m_SourceChanged != 0; }
    void SetSourceChanged(bool changed) { m_SourceChanged = changed ? 1 : 0; }
    // OnDestroy, then every handle of this output fails and its script object goes. Outputs that
    // are listed elsewhere leave those lists first.
    virtual void Destroy();

private:
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    HPlayable m_SourcePlayable;
    float m_Weight = 1.0f;
    uint32_t m_NameHash;
    int32_t m_SourceOutputPort = 0;
    ScriptingGCHandle m_ScriptObject;
    uint8_t m_SourceChanged = 0;
};
