// A clip's resource opened as a load opens it: the bytes after a six-byte header are the resource
// file, and a clip names a range of it. Header: byte 0 the load type (bits 0-1; 3 is taken as
// streaming), preloading (bit 2), the open on the loading thread before the load's end (bit 3), the
// Vorbis compression format (bit 4), two channels (bit 5); byte 1 the rate (8000 + 1000 x byte);
// bytes 2-3 the range's offset and 4-5 its size (little-endian; size 0: to the file's end). The
// clip is loaded, read as samples, played for a few blocks of mixing and destroyed; a clip whose
// resource does not open plays nothing, and no input faults the loader, the mixer or the teardown.
#include <cstring>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Utilities/BootConfigData.h"

namespace
{
const char kResource[] = "mem:/clip.resS";
double g_Now = 0;
long g_Blocks = 0;
AudioManager* g_Manager = nullptr;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

double Now()
{
    return g_Now;
}

void Mix(int blocks)
{
    g_Blocks += blocks;
    g_Now = (double(g_Blocks) + 0.5) * 1024.0 / 48000.0;
    g_Manager->Update();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    TimeManager* time = CreateObject<TimeManager>();
    time->SetTimeSource(&Now);
    SetManagerInTable(kTimeManagerSlot, time);
    GetBootConfigData().Set("audio-record", nullptr);
    GetBootConfigData().Set("audio-output", nullptr);
    g_Manager = CreateObject<AudioManager>();
    SetManagerInTable(kAudioManagerSlot, g_Manager);
    Check(g_Manager->InitFMOD(0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6 || !WriteFuzzMemoryFile(kResource, data + 6, size - 6))
        return 0;
    const uint8_t options = data[0];
    const int loadType = (options & 3) == 3 ? SampleClip::kStreaming : int(options & 3);
    const int channels = (options & 32) != 0 ? 2 : 1;
    const int rate = 8000 + 1000 * int(data[1]);

    AudioClip* clip = CreateObject<AudioClip>();
    clip->SetName("Fuzzed");
    clip->SetFormat(rate, channels, 16, 0.5f);
    StreamedResource resource;
    resource.m_Source = kResource;
    resource.m_Offset = uint64_t(data[2]) | uint64_t(data[3]) << 8;
    resource.m_Size = uint64_t(data[4]) | uint64_t(data[5]) << 8;
    if (resource.m_Size == 0)
        resource.m_Size = resource.m_Offset < size - 6 ? size - 6 - resource.m_Offset : 0;
    clip->SetResource(resource);
    clip->SetCompressionFormat((options & 16) != 0 ? SampleClip::kCompressionVorbis : SampleClip::kCompressionPCM);
    clip->SetLoadOptions(loadType, (options & 4) != 0, false);

    // As a scene load does: the threaded half first when the load runs on its thread.
    if ((options & 8) != 0)
    {
        clip->OnAfterLoadThreaded();
        clip->OnAfterLoad(kDidLoadFromDisk);
    }
    else
        clip->OnAfterLoad(kLoadedFromFileAwakeFromLoad);

    dynamic_array<int16_t> samples(kMemTempAlloc);
    if (clip->ReadSamples(samples))
        Check(samples.size() % size_t(channels) == 0);
    clip->LoadAudioData();
    SoundChannel channel = clip->CreateChannel(false);
    Mix(4);
    if (!channel.IsNull())
        channel->Stop();
    Mix(1);
    DeleteObject(clip);
    DeleteFuzzMemoryFile(kResource);
    return 0;
}
