// The kit's decoding while it mixes: the bytes after a two-byte header are served through the file
// hooks and opened as a WAV stream, an Ogg Vorbis stream, a compressed Vorbis sample, a sound-bank
// stream and a raw stream; each that opens plays at once, and the mixer decodes them block by block
// as it mixes. Header byte 0: the raw stream's sample format (bits 0-2, 1 to 5), its two channels
// (bit 3) and a playback rate above the file's (bit 4); byte 1: how many blocks to mix (1 to 16).
// Whatever the bytes, every mixed sample is a finite number, and a refused open answers a code of
// the file-format family.
#include <cmath>
#include <cstring>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Tests/Fuzz/KitFuzzSupport.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

using namespace audiokit;

namespace
{
using KitFuzz::Check;

System* g_System = nullptr;
double g_Seconds = 0;
long g_Blocks = 0;

double ReadClock(void*)
{
    return g_Seconds;
}

// The final blocks, on the mixer thread: one NaN or infinity here is heard as silence or worse
// in every sound that follows.
FMOD_RESULT Block(FMOD_OUTPUT_STATE*, const float* samples, unsigned int frames, int channels, unsigned long long)
{
    for (size_t i = 0; i < size_t(frames) * size_t(channels); ++i)
        Check(std::isfinite(samples[i]));
    return FMOD_OK;
}

FMOD_RESULT TapInit(FMOD_OUTPUT_STATE*, int, FMOD_INITFLAGS, int*, int, FMOD_SOUND_FORMAT* format, int, int, void*)
{
    *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    return FMOD_OK;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Check(System_Create(&g_System) == FMOD_OK);
    Check(g_System->setOutput(FMOD_OUTPUTTYPE_NOSOUND) == FMOD_OK);
    Check(g_System->setOutputClock(ReadClock, nullptr) == FMOD_OK);
    KitFuzz::UseHooks(g_System);
    FMOD_OUTPUT_DESCRIPTION tap{};
    tap.name = "FuzzTap";
    tap.version = 0x10000;
    tap.init = TapInit;
    tap.block = Block;
    unsigned int handle = 0;
    Check(g_System->registerOutput(&tap, &handle) == FMOD_OK);
    OutputTap* created = nullptr;
    Check(g_System->createOutputTap(handle, &created, nullptr) == FMOD_OK);
    Check(g_System->init(16, 0, nullptr) == FMOD_OK);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    const int blocks = 1 + (data[1] & 15);
    KitFuzz::ServeBytes(data + 2, size - 2);

    struct Kind
    {
        const char* name;
        FMOD_MODE mode;
        FMOD_SOUND_TYPE type;
    } const kinds[] = {
        {"sound.wav", FMOD_CREATESTREAM, FMOD_SOUND_TYPE_WAV},
        {"music.ogg", FMOD_CREATESTREAM, FMOD_SOUND_TYPE_OGGVORBIS},
        {"music.ogg", FMOD_CREATECOMPRESSEDSAMPLE, FMOD_SOUND_TYPE_OGGVORBIS},
        {"clips.resS", FMOD_CREATESTREAM, FMOD_SOUND_TYPE_FSB},
        {"raw.pcm", FMOD_CREATESTREAM | FMOD_OPENRAW, FMOD_SOUND_TYPE_UNKNOWN},
    };
    Sound* sounds[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        FMOD_CREATESOUNDEXINFO info;
        memset(&info, 0, sizeof(info));
        info.cbsize = sizeof(info);
        info.suggestedsoundtype = kinds[i].type;
        if (kinds[i].mode & FMOD_OPENRAW)
        {
            const int format = options & 7;
            info.format = format >= 1 && format <= 5 ? FMOD_SOUND_FORMAT(format) : FMOD_SOUND_FORMAT_PCMFLOAT;
            info.numchannels = options & 8 ? 2 : 1;
            info.defaultfrequency = 22050;
        }
        const FMOD_RESULT opened = g_System->createSound(kinds[i].name, kinds[i].mode | FMOD_LOOP_NORMAL, &info, &sounds[i]);
        if (opened != FMOD_OK)
        {
            KitFuzz::CheckRefusal(opened);
            sounds[i] = nullptr;
            continue;
        }
        Sound* playing = sounds[i];
        // A bank opens as a container: its first sound is what plays.
        Sound* sub = nullptr;
        int subsounds = 0;
        if (playing->getNumSubSounds(&subsounds) == FMOD_OK && subsounds > 0 && playing->getSubSound(0, &sub) == FMOD_OK && sub != nullptr)
            playing = sub;
        Channel* channel = nullptr;
        if (g_System->playSound(FMOD_CHANNEL_FREE, playing, false, &channel) == FMOD_OK && (options & 16) != 0)
        {
            float frequency = 0;
            if (channel->getFrequency(&frequency) == FMOD_OK)
                channel->setFrequency(frequency * 1.5f);
        }
    }
    for (int b = 0; b < blocks; ++b)
    {
        ++g_Blocks;
        g_Seconds = (double(g_Blocks) + 0.5) * 1024.0 / 48000.0;
        Check(g_System->update() == FMOD_OK);
    }
    for (Sound* sound : sounds)
        if (sound != nullptr)
            Check(sound->release() == FMOD_OK);
    return 0;
}
