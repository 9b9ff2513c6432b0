#pragma once
// What the director's tests share: counting playables and outputs made in the director's memory,
// the test script classes, and a fixture that destroys the graphs a test made.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"

// A plain playable that counts its frame preparations.
class CountingPlayable : public Playable
{
public:
    CountingPlayable() : Playable(0) {}
    void PrepareFrame(const FrameData& frameData, const VisitContext& context) override
    {
        ++prepareFrames;
        Playable::PrepareFrame(frameData, context);
    }
    int prepareFrames = 0;
};

// An output of kind 0 with the callbacks a test gives it.
class TestOutput : public PlayableOutput
{
public:
    explicit TestOutput(PlayableGraph* graph) : PlayableOutput(0, graph) {}
    int GetOutputKind(const Playable*) const override { return 0; }
    void OnSourceChanged() override { ++sourceChanges; }
    void GetEvaluationCallbacks(dynamic_array<PlayableOutputCallbackEntry>& entries) const override
    {
        for (const PlayableOutputCallbackEntry& entry : callbacks)
            entries.push_back(entry);
    }
    void OnPrepareFrame(const FrameData&, int) override
    {
        if (onPrepareFrame)
            onPrepareFrame();
    }
    int sourceChanges = 0;
    std::vector<PlayableOutputCallbackEntry> callbacks;
    std::function<void()> onPrepareFrame;
};

ScriptingClassPtr RecordingBehaviourClass();
ScriptingClassPtr ThrowingBehaviourClass();
ScriptingClassPtr DerivedBehaviourClass();
ScriptingClassPtr SilentBehaviourClass();
// The callbacks the recording script class received, in order.
std::vector<std::string>& ScriptCalls();

class DirectorGraphFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    PlayableGraph* NewGraph();
    static CountingPlayable* Add(PlayableGraph* graph);
    static Playable* AddScript(PlayableGraph* graph, ScriptingClassPtr klass);
    static TestOutput* AddOutput(PlayableGraph* graph, Playable* source);
    // A counting playable that an output of the graph reads.
    static CountingPlayable* AddRoot(PlayableGraph* graph);

    std::vector<HPlayableGraph> m_Graphs;
};
