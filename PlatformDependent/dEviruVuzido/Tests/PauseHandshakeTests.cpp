/*
 * Checks how a pause or resume that is announced beforehand differs from one that is not. An
 * announced change leaves its message to the next ZelkoProcessShellEvents, while an unannounced
 * one sends it inside ZelkoPause. The tests read the listener's messages through Take, which also
 * empties the list, so each expectation covers just what arrived since the previous one.
 */
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Shell/MainThreadQueue.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "PlatformDependent/dEviruVuzido/Tests/PauseListenerTest.h"

namespace
{
const std::vector<std::string> kPauseMessage = {"Receiver.OnApplicationPause(true)"};
const std::vector<std::string> kResumeMessage = {"Receiver.OnApplicationPause(false)"};

class PauseHandshakeTest : public PauseListenerTest
{
protected:
    void TearDown() override
    {
        // A message that a test left waiting goes out here, while the listener and the settings
        // still exist; the base TearDown destroys them.
        ZelkoProcessShellEvents();
        PauseListenerTest::TearDown();
    }
};
}

TEST_F(PauseHandshakeTest, AnnouncedPauseAndResumeSendTheirMessageInTheNextFrameOnly)
{
    ZelkoWillPause();
    EXPECT_TRUE(ZelkoIsPausePending());
    ZelkoPause(1);
    EXPECT_TRUE(Take().empty()) << "the frame sends the message, not the pause";
    EXPECT_EQ(ZelkoIsPaused(), 1);
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kPauseMessage);
    ZelkoProcessShellEvents();
    EXPECT_TRUE(Take().empty());

    ZelkoWillResume();
    EXPECT_TRUE(ZelkoIsResumePending());
    ZelkoPause(0);
    EXPECT_EQ(ZelkoIsPaused(), 0);
    EXPECT_TRUE(Take().empty());
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kResumeMessage);
}

TEST_F(PauseHandshakeTest, UnannouncedPausesSendTheMessageThemselves)
{
    ZelkoPause(1);
    EXPECT_EQ(Take(), kPauseMessage);
    // Already paused: the announcement is dropped, so the pause call sends the message again.
    ZelkoWillPause();
    EXPECT_FALSE(ZelkoIsPausePending());
    ZelkoPause(1);
    EXPECT_EQ(Take(), kPauseMessage);
    ZelkoPause(0);
    EXPECT_EQ(Take(), kResumeMessage);
    EXPECT_EQ(ZelkoIsPaused(), 0);
}

TEST_F(PauseHandshakeTest, APauseAndAResumeNeverWaitTogether)
{
    ZelkoWillPause();
    ZelkoWillResume();
    EXPECT_TRUE(ZelkoIsPausePending());
    EXPECT_FALSE(ZelkoIsResumePending()) << "the player is not paused yet";
    ZelkoPause(1);
    ZelkoWillResume();
    EXPECT_FALSE(ZelkoIsResumePending()) << "the pause message has not been sent yet";
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kPauseMessage);
    ZelkoWillResume();
    EXPECT_TRUE(ZelkoIsResumePending());
    // The mirror case: with a resume waiting, a pause announcement is dropped, and the frame after
    // ZelkoPause(0) sends the resume message alone.
    ZelkoWillPause();
    EXPECT_FALSE(ZelkoIsPausePending());
    ZelkoPause(0);
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kResumeMessage);
}

TEST_F(PauseHandshakeTest, PauseCallsFromAnotherThreadRunOnTheMainThreadAtItsNextTurn)
{
    // Calls left over from earlier tests would be counted by the drain below, which expects
    // exactly the two made on the other thread.
    ClearMainThreadQueue();
    std::thread other([] {
        ZelkoWillPause();
        ZelkoPause(1);
    });
    // Once the thread is joined both calls have been made, so an unchanged state means they were
    // deferred and not merely late.
    other.join();
    EXPECT_EQ(ZelkoIsPaused(), 0) << "nothing acted alongside the main thread";
    EXPECT_FALSE(ZelkoIsPausePending());
    EXPECT_EQ(DrainMainThreadQueue(), 2);
    EXPECT_EQ(ZelkoIsPaused(), 1);
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kPauseMessage);
}
