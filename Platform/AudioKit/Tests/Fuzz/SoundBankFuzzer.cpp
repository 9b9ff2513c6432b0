// The kit's readers of sound files: the sound-bank container (PCM16 and Vorbis forms), WAV and Ogg
// Vorbis. The input is a resource file served through the kit's file hooks; its first two bytes
// (little-endian) choose the container's offset and the next four its size, and the whole input
// is also opened as a WAV file (whole and as a stream) and as an Ogg file. A sound
// that opens must hold exactly what its bytes name; a refused one must answer a code of the
// file-format family, never an internal fault.
#include <cstring>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Tests/Fuzz/KitFuzzSupport.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

using namespace audiokit;

namespace
{
using KitFuzz::Check;
using KitFuzz::CheckRefusal;

System* g_System = nullptr;

uint32_t Little(const uint8_t* data, size_t size, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | (at + size_t(i) < size ? data[at + size_t(i)] : 0u);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Check(System_Create(&g_System) == FMOD_OK);
    KitFuzz::UseHooks(g_System);
    Check(g_System->init(4, 0, nullptr) == FMOD_OK);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KitFuzz::ServeBytes(data, size);
    FMOD_CREATESOUNDEXINFO info;
    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.fileoffset = Little(data, size, 0, 2);
    info.length = Little(data, size, 2, 4);
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    Sound* bank = nullptr;
    const FMOD_RESULT opened = g_System->createSound("clips.resS", FMOD_CREATESAMPLE | FMOD_LOOP_OFF, &info, &bank);
    if (opened == FMOD_OK)
    {
        const uint64_t length = info.length == 0 ? size - info.fileoffset : info.length;
        Check(info.fileoffset + length <= size);
        unsigned int frames = 0, bytes = 0, raw = 0;
        Sound* sub = nullptr;
        Check(bank->getSubSound(0, &sub) == FMOD_OK && sub->getLength(&frames, FMOD_TIMEUNIT_PCM) == FMOD_OK);
        Check(sub->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES) == FMOD_OK && sub->getLength(&raw, FMOD_TIMEUNIT_RAWBYTES) == FMOD_OK);
        Check(length == 32 + uint64_t(raw) && bytes % (2 * uint64_t(frames == 0 ? 1 : frames)) == 0);
        Check(frames == Little(data, size, info.fileoffset + 20, 4)); // the header's frames, decoded
        Check(bank->release() == FMOD_OK);
    }
    else
        CheckRefusal(opened);

    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = FMOD_SOUND_TYPE_WAV;
    Sound* wav = nullptr;
    const FMOD_RESULT read = g_System->createSound("sound.wav", FMOD_CREATESAMPLE | FMOD_LOOP_OFF, &info, &wav);
    // A stream reads only the header at its open: what it accepts, the whole file's reader accepts
    // with the same length.
    Sound* stream = nullptr;
    const FMOD_RESULT streamed = g_System->createSound("sound.wav", FMOD_CREATESTREAM | FMOD_LOOP_OFF, &info, &stream);
    unsigned int streamFrames = 0;
    if (streamed == FMOD_OK)
    {
        Check(stream->getLength(&streamFrames, FMOD_TIMEUNIT_PCM) == FMOD_OK);
        Check(stream->release() == FMOD_OK);
        Check(read == FMOD_OK);
    }
    else
        CheckRefusal(streamed);
    if (read == FMOD_OK)
    {
        unsigned int frames = 0, bytes = 0;
        Check(wav->getLength(&frames, FMOD_TIMEUNIT_PCM) == FMOD_OK && wav->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES) == FMOD_OK);
        Check(bytes <= size);
        Check(streamed != FMOD_OK || streamFrames == frames);
        Channel* channel = nullptr;
        Check(g_System->playSound(FMOD_CHANNEL_FREE, wav, false, &channel) == FMOD_OK);
        Check(wav->release() == FMOD_OK);
    }
    else
        CheckRefusal(read);

    info.suggestedsoundtype = FMOD_SOUND_TYPE_OGGVORBIS;
    Sound* ogg = nullptr;
    const FMOD_RESULT decoded = g_System->createSound("music.ogg", FMOD_CREATECOMPRESSEDSAMPLE | FMOD_LOOP_OFF, &info, &ogg);
    if (decoded == FMOD_OK)
    {
        unsigned int raw = 0;
        Check(ogg->getLength(&raw, FMOD_TIMEUNIT_RAWBYTES) == FMOD_OK && raw == size);
        Channel* channel = nullptr;
        Check(g_System->playSound(FMOD_CHANNEL_FREE, ogg, false, &channel) == FMOD_OK);
        Check(ogg->release() == FMOD_OK);
    }
    else
        CheckRefusal(decoded);
    return 0;
}
