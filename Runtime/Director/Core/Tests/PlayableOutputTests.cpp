/*
 * Checks how a PlayableOutput holds its source playable and hands out handles, through a subclass
 * that takes kind 0 and counts callbacks. The tests offer playables, clear the source-changed flag
 * between steps, then look at which source is kept and whether the flag came back. Some playables
 * are deleted while an output still refers to them, so the lookups have to cope with a source that
 * is gone.
 */
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"

namespace
{
// An output that accepts playables of kind 0 and counts the source changes it was told of.
class KindZeroOutput : public PlayableOutput
{
public:
    KindZeroOutput() : PlayableOutput(77, nullptr) {}
    int GetOutputKind(const Playable*) const override { return 0; }
    void OnSourceChanged() override { ++sourceChanges; }
    void OnDestroy() override { ++destroys; }

    int sourceChanges = 0;
    int destroys = 0;
};
}

TEST(PlayableOutputs, ANewOutputHasNoSource)
{
    KindZeroOutput output;
    EXPECT_EQ(output.GetSourcePlayable(), nullptr);
    EXPECT_EQ(output.GetWeight(), 1.0f);
    EXPECT_EQ(output.GetSourceOutputPort(), 0);
    EXPECT_EQ(output.GetNameHash(), 77u);
    EXPECT_FALSE(output.IsSourceChanged());
}

TEST(PlayableOutputs, OnlyPlayablesOfItsKindOrOfAnyKindAreAccepted)
{
    struct Case
    {
        int kind;
        bool accepted;
    };
    const Case cases[] = {{0, true}, {PlayableOutput::kAnyOutputKind, true}, {1, false}, {2, false}};
    for (const Case& c : cases)
    {
        KindZeroOutput output;
        auto kept = std::make_unique<Playable>(0);
        ASSERT_TRUE(output.SetSourcePlayable(kept.get()));
        // Cleared so that the flag seen after the offer can come from the offer alone: kind 1 is
        // refused and leaves both the kept source and the false flag.
        output.SetSourceChanged(false);
        auto offered = std::make_unique<Playable>(c.kind);
        EXPECT_EQ(output.SetSourcePlayable(offered.get()), c.accepted) << c.kind;
        EXPECT_EQ(output.GetSourcePlayable(), c.accepted ? offered.get() : kept.get()) << c.kind;
        EXPECT_EQ(output.IsSourceChanged(), c.accepted) << c.kind;
    }
}

TEST(PlayableOutputs, SourceChangesAndAGoneOrMarkedSource)
{
    KindZeroOutput output;
    auto source = std::make_unique<Playable>(0);
    ASSERT_TRUE(output.SetSourcePlayable(source.get()));
    output.SetSourceChanged(false);
    ASSERT_TRUE(output.SetSourcePlayable(source.get()));
    EXPECT_TRUE(output.IsSourceChanged());  // the same playable again still counts as a change
    ASSERT_TRUE(output.SetSourcePlayable(nullptr));
    EXPECT_TRUE(output.IsSourceChanged());
    // Setting null counts as a change only when a source was there: the second null in a row is
    // accepted and leaves the flag false.
    output.SetSourceChanged(false);
    ASSERT_TRUE(output.SetSourcePlayable(nullptr));
    EXPECT_FALSE(output.IsSourceChanged());
    EXPECT_EQ(output.GetSourcePlayable(), nullptr);

    ASSERT_TRUE(output.SetSourcePlayable(source.get()));
    // The mark hides the playable from GetSourcePlayable while ResolveSource still finds it; once
    // it is deleted, ResolveSource gives null too.
    source->SetFlag(kPlayableDestroyed, true);
    EXPECT_EQ(output.GetSourcePlayable(), nullptr);
    EXPECT_EQ(output.ResolveSource(), source.get());
    source.reset();
    EXPECT_EQ(output.ResolveSource(), nullptr);
}

TEST(PlayableOutputs, DestroyInvalidatesItsHandles)
{
    KindZeroOutput output;
    const HPlayableOutput handle = output.GetHandle();
    EXPECT_EQ(handle.Resolve(), &output);
    EXPECT_EQ(output.GetHandle(), handle);
    output.Destroy();
    EXPECT_EQ(output.destroys, 1);
    EXPECT_FALSE(handle.IsValid());
    // A handle asked for after Destroy is valid but differs from the old one, so the old handle
    // does not come back to life.
    const HPlayableOutput next = output.GetHandle();
    EXPECT_TRUE(next.IsValid());
    EXPECT_FALSE(next == handle);
    output.Destroy();
}
