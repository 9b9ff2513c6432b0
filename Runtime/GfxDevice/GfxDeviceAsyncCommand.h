#pragma once
#include "Runtime/Utilities/SharedObject.h"

class GfxDevice;

// The two records of a pass the device runs as asynchronous jobs: the pass's argument, which owns
// what every job of the pass reads, and one scratch record per job with that job's own state.
// Both are reference counted across threads: the pass's creator holds one reference on each and
// drops it once ExecuteAsyncJobs has taken them; an object that drops the last reference
// destroys it and frees it with the label it was made with.
namespace GfxDeviceAsyncCommand
{
class Arg : public ThreadSharedObject<Arg>
{
public:
    explicit Arg(MemLabelId label) : ThreadSharedObject<Arg>(label) {}
};

class ArgScratch : public ThreadSharedObject<ArgScratch>
{
public:
    explicit ArgScratch(MemLabelId label) : ThreadSharedObject<ArgScratch>(label) {}

    // Run by the device right after this scratch's job; the base forgets the device.
    virtual void ThreadedCleanup() { device = nullptr; }

    // The device running the job, stored by the device before it calls the job.
    GfxDevice* device = nullptr;
};
}

// A pass's job: draws the part of the pass that scratch names.
typedef void (*GfxAsyncJobFunc)(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg);
