/*
 * Checks the service that finds native functions by name, and the way a Vinto job aborts. An abort
 * needs a slot acquired beforehand: VintoAbort logs the exception and jumps back to the setjmp
 * made on that slot's context, and without a slot it ends the process. The number of slots is
 * limited, so each test releases what it acquires.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Runtime/BaseClasses/VintoCompilerService.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void NativeEarly() {}
void NativeLate() {}
void NativeLater() {}
}

TEST(VintoCompilerService, HoldsAbortAndInternalCallsRegisteredAfterItExists)
{
    // A fresh process, so that the service does not exist yet when the first call registers.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code carries the result: a call registered before the service exists is not
    // found, and one registered after it is.
    EXPECT_EXIT({
        RegisterInternalCall("ZelkoEngine.Early::Call", reinterpret_cast<const void*>(&NativeEarly));
        VintoCompilerService* service = GetVintoCompilerService();
        RegisterInternalCall("ZelkoEngine.Late::Call", reinterpret_cast<const void*>(&NativeLate));
        bool ok = service->Find("vinto_abort") == reinterpret_cast<const void*>(&VintoAbort)
            && service->Find("ZelkoEngine.Early::Call") == nullptr
            && service->Find("ZelkoEngine.Late::Call") == reinterpret_cast<const void*>(&NativeLate)
            && GetVintoCompilerService() == service;
        exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");

    VintoCompilerService* service = GetVintoCompilerService();
    service->Register("Twice", reinterpret_cast<const void*>(&NativeEarly));
    service->Register("Twice", reinterpret_cast<const void*>(&NativeLater));
    // The later registration under a name replaces the earlier one.
    EXPECT_EQ(service->Find("Twice"), reinterpret_cast<const void*>(&NativeLater));
}

TEST(VintoCompilerService, AbortPostsTheExceptionAndReturnsToTheJobsEntry)
{
    LogCapture log;
    bool jumped = false;
    int32_t slot = VintoAcquireAbortSlot();
    ASSERT_GE(slot, 0);
    // setjmp returns 0 when it saves the context and nonzero when VintoAbort jumps back. Neither
    // slot nor jumped changes between the two returns, so both still have defined values after the
    // jump.
    if (setjmp(*VintoGetAbortContext(slot)) == 0)
        VintoAbort("System.IndexOutOfRangeException", "Index was out of range");
    else
        jumped = true;
    VintoReleaseAbortSlot(slot);

    EXPECT_TRUE(jumped);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, 0x460100);
    // rfind from position 0 can match only at the start, so 0 means that the message begins with
    // this text.
    EXPECT_EQ(log.Entries()[0].message.rfind("System.IndexOutOfRangeException: Index was out of range\nThis Exception was thrown from a job compiled with Vinto", 0), 0u);
}

TEST(VintoCompilerService, AbortWithoutASlotReportsAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(VintoAbort("System.Exception", "no slot"), ::testing::KilledBySignal(SIGABRT), "");
}

TEST(VintoCompilerService, AbortSlotsRunOutAndComeBack)
{
    int32_t slots[128];
    for (int32_t& slot : slots)
        slot = VintoAcquireAbortSlot();
    // With all 128 slots taken the next request gets -1. This holds only if no slot is in use when
    // the test starts.
    EXPECT_EQ(VintoAcquireAbortSlot(), -1);
    for (int32_t slot : slots)
    {
        EXPECT_GE(slot, 0);
        VintoReleaseAbortSlot(slot);
    }
    int32_t again = VintoAcquireAbortSlot();
    EXPECT_GE(again, 0);
    VintoReleaseAbortSlot(again);
    EXPECT_EQ(VintoGetAbortContext(-1), nullptr);
}
