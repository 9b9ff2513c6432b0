#pragma once
// A sound read while it plays: a stream (FMOD_CREATESTREAM) of a WAV file, a sound-bank container
// (16-bit PCM or its Vorbis form), an Ogg Vorbis file or raw frames, read through the file hooks;
// or a user sound (FMOD_OPENUSER), whose frames come from its PCM read callback. The open reads
// and checks the header on the calling thread and keeps the file open; every later read, seek and
// callback runs on the mixer thread, ahead of the play by the system's stream buffer size. One
// channel plays a stream at a time; a new play starts it again from its first frame.
//
// The frames are kept in play order, loops unrolled: frame v of a play is file frame v until the
// loop's end, then the loop's frames over again, so the mixer interpolates across the loop point
// exactly as it does in a sample.
#include <cstdint>
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/SoundBank.h"

struct OggVorbis_File;

namespace audiokit
{
class SoundStream
{
public:
    SoundStream() = default;
    ~SoundStream(); // closes the file (main thread, when no block is being mixed)
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Each sets the sound's length, channels, rate and format (its samples stay null) and its
    // stream; FMOD_ERR_FILE_BAD for damage, FMOD_ERR_FORMAT for bytes of no type read here,
    // FMOD_ERR_INVALID_PARAM for a user sound's format outside the kit's limits.
    static FMOD_RESULT OpenFile(SystemImpl* system, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                                SoundImpl* sound);
    static FMOD_RESULT OpenUser(SystemImpl* system, const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* sound);
    // A channel's own decoding of a compressed Vorbis sample (its kept Ogg bytes); null when the
    // stream does not open or memory runs out. Main thread, at the play.
    static SoundStream* OpenCompressed(SystemImpl* system, SoundImpl* sound);

    // Mixer thread: the play's frames from the one at position to at least span frames beyond it
    // (all that is left when the sound ends sooner) as view, whose frame 0 is the play's frame
    // first. A new play (another serial) or a jump starts reading at the position. False when the
    // source failed: the channel ends.
    bool Window(uint64_t play, double position, double span, bool loop, uint32_t loopStart, uint32_t loopEnd, SoundData& view,
                uint64_t& first);

private:
    FMOD_RESULT OpenVorbis(uint64_t start, uint64_t size, const SoundBankInfo* expected);
    bool Seek(uint32_t frame);
    // Up to count frames from the file position into out; false on a failed read.
    bool Read(float* out, uint32_t count, uint32_t& got);
    bool Reserve(uint64_t frames);

    static size_t VorbisRead(void* into, size_t size, size_t count, void* stream);
    static int VorbisSeek(void* stream, int64_t offset, int whence);
    static long VorbisTell(void* stream);

    SoundImpl* m_Sound = nullptr;
    // The source.
    FileHooks m_Hooks{};
    void* m_Handle = nullptr;
    void* m_HandleData = nullptr;
    uint64_t m_DataStart = 0; // of the first frame (PCM) or the Ogg stream, in the file
    uint64_t m_DataSize = 0;
    FMOD_SOUND_FORMAT m_Format = FMOD_SOUND_FORMAT_NONE;
    bool m_Signed8 = false; // raw 8-bit frames are signed, WAV's unsigned
    int m_Channels = 0;
    uint32_t m_Frames = 0;
    uint32_t m_Rate = 0;
    OggVorbis_File* m_Vorbis = nullptr;
    VorbisDecoder* m_Decoder = nullptr; // a compressed sample's, whose file m_Vorbis is
    uint64_t m_VorbisPosition = 0;
    bool m_User = false;
    FMOD_SOUND_PCMREADCALLBACK m_UserRead = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK m_UserSeek = nullptr;
    uint32_t m_AheadFrames = 0;
    // Mixer thread: the window of decoded frames in play order.
    uint64_t m_Play = 0;
    bool m_Playing = false;
    float* m_Window = nullptr;
    uint64_t m_Capacity = 0; // frames
    uint64_t m_Start = 0, m_Count = 0;
    uint32_t m_FileNext = 0;
    bool m_Ended = false;
    uint8_t* m_Bytes = nullptr; // what one read brings, before decoding
    uint64_t m_BytesCapacity = 0;
};
} // namespace audiokit
