// The kit's readers of sound files: the sound-bank container (PCM16 and Vorbis forms), WAV and Ogg
// Vorbis. The input is a resource file served through the kit's file hooks; its first two bytes
// (little-endian) choose the container's offset and the next four its size, and the whole input
// is also opened as a WAV file (whole and as a stream) and as an Ogg file. A sound
// that opens must hold exactly what its bytes name; a refused one must answer a code of the
// file-format family, never an internal fault.
#include <cstring>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

using namespace audiokit;

namespace
{
const uint8_t* g_Data = nullptr;
size_t g_Size = 0;
size_t g_Position = 0;
System* g_System = nullptr;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

uint32_t Little(const uint8_t* data, size_t size, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | (at + size_t(i) < size ? data[at + size_t(i)] : 0u);
    return value;
}

FMOD_RESULT Open(const char*, int, unsigned int* filesize, void** handle, void**)
{
    *filesize = unsigned(g_Size);
    *handle = &g_Position;
    g_Position = 0;
    return FMOD_OK;
}

FMOD_RESULT Close(void*, void*) { return FMOD_OK; }

FMOD_RESULT Read(void*, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    const size_t left = g_Size - g_Position;
    const size_t count = sizebytes < left ? sizebytes : left;
    memcpy(buffer, g_Data + g_Position, count);
    g_Position += count;
    *bytesread = unsigned(count);
    return count < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT Seek(void*, unsigned int pos, void*)
{
    if (pos > g_Size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    g_Position = pos;
    return FMOD_OK;
}

void CheckRefusal(FMOD_RESULT result)
{
    Check(result == FMOD_ERR_FILE_BAD || result == FMOD_ERR_FORMAT || result == FMOD_ERR_FILE_COULDNOTSEEK);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Check(System_Create(&g_System) == FMOD_OK);
    Check(g_System->setFileSystem(Open, Close, Read, Seek, nullptr, nullptr, -1) == FMOD_OK);
    Check(g_System->init(4, 0, nullptr) == FMOD_OK);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_Data = data;
    g_Size = size;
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
