/*
 * Ties an output to its source playable and to the handle that others test. The source is kept as
 * a handle and resolved on each read, so a playable can go without telling the outputs that read
 * it. The output's own node comes from the director manager on the first GetHandle and goes back
 * in Destroy, not in the destructor.
 */
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"

PlayableOutput::PlayableOutput(uint32_t nameHash, PlayableGraph* graph)
    : m_Graph(graph)
    , m_NameHash(nameHash)
{
}

PlayableOutput::~PlayableOutput() = default;

HPlayableOutput PlayableOutput::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = GetDirectorManager().AcquireHandleNode(kHandleNodeOutput, this);
    return HPlayableOutput{m_HandleNode, m_HandleNode->version};
}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_SourcePlayable = kNullPlayableHandle;
        return true;
    }
    if (playable->GetKind() != kAnyOutputKind && playable->GetKind() != GetOutputKind(playable))
        return false;
    m_SourceChanged = 1;
    m_SourcePlayable = playable->GetHandle();
    return true;
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    Playable* source = m_SourcePlayable.Resolve();
    return source != nullptr && !source->HasFlag(kPlayableDestroyed) ? source : nullptr;
}

void PlayableOutput::Destroy()
{
    // The hook runs first, while handles to this output still resolve.
    OnDestroy();
    if (m_HandleNode != nullptr)
    {
        GetDirectorManager().ReleaseHandleNode(kHandleNodeOutput, m_HandleNode);
        m_HandleNode = nullptr;
    }
    m_ScriptObject.Release();
}
