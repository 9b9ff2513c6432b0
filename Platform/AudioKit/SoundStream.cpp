/*
 * Plays a sound piece by piece from a program's callback, from a file through the hooks, or from
 * Vorbis data already in memory. An open function settles the format, channels and length once.
 * After that Window is called for each stretch to be played and keeps a sliding buffer of
 * interleaved float frames, using Seek to place the source, Reserve to make room and Read to
 * decode. m_FileNext holds the source frame that will be read next, and Seek, Read and Window
 * depend on it staying in step with the source.
 */
#include "Platform/AudioKit/SoundStream.h"
#include <vorbis/vorbisfile.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Platform/AudioKit/VorbisDecoder.h"
#include "Platform/AudioKit/WavFile.h"

namespace audiokit
{
namespace
{
// Enough of a WAV file for the chunks before its data.
constexpr uint64_t kHeaderBytes = 64 * 1024;

// Used for values the program passes and for what a Vorbis stream declares; bank and WAV headers
// are judged by their own parsers. The comparison is signed, so a negative value fails instead of
// turning into a large one.
bool InLimits(int channels, int rate)
{
    return channels >= 1 && channels <= int(kWavMaxChannels) && rate >= int(kWavMinRate) && rate <= int(kWavMaxRate);
}
} // namespace

SoundStream::~SoundStream()
{
    // After OpenCompressed, m_Vorbis is borrowed from the decoder; clearing it here too would free
    // it twice.
    if (m_Decoder != nullptr)
        KitDelete(m_Decoder); // m_Vorbis is its file
    else if (m_Vorbis != nullptr)
    {
        // Leaves the file open, as OpenVorbis passes no close callback; the handle is closed once,
        // just below.
        ov_clear(m_Vorbis);
        KitDelete(m_Vorbis);
    }
    if (m_Handle != nullptr)
        m_Hooks.close(m_Handle, m_HandleData);
    KitFree(m_Window, FMOD_MEMORY_STREAMDECODE, "stream window");
    KitFree(m_Bytes, FMOD_MEMORY_STREAMFILE, "stream read");
}

// Sets the stream up from the program's description without calling its callbacks; the first read
// comes when Window needs frames. On success the stream hangs on the sound.
FMOD_RESULT SoundStream::OpenUser(SystemImpl* system, const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* sound)
{
    if (exinfo == nullptr || exinfo->pcmreadcallback == nullptr || !InLimits(exinfo->numchannels, exinfo->defaultfrequency) ||
        BytesPerSample(exinfo->format) == 0)
        return FMOD_ERR_INVALID_PARAM;
    const uint64_t frameBytes = uint64_t(exinfo->numchannels) * uint64_t(BytesPerSample(exinfo->format));
    // A part frame at the end is dropped: 1003 bytes of 16-bit stereo make 250 frames. Less than
    // one frame is refused.
    const uint64_t frames = exinfo->length / frameBytes;
    if (frames == 0)
        return FMOD_ERR_INVALID_PARAM;
    SoundStream* stream = KitNew<SoundStream>();
    if (stream == nullptr)
        return FMOD_ERR_MEMORY;
    stream->m_Sound = sound;
    stream->m_User = true;
    stream->m_UserRead = exinfo->pcmreadcallback;
    stream->m_UserSeek = exinfo->pcmsetposcallback;
    stream->m_Format = exinfo->format;
    // Eight-bit samples from the program are taken as signed and converted in Read itself, whereas
    // those of a WAV file go through the WAV decoder.
    stream->m_Signed8 = true;
    stream->m_Channels = exinfo->numchannels;
    stream->m_Frames = uint32_t(frames);
    // User sounds read ahead one mixer block at a time, whatever stream buffer size is set on the
    // system.
    stream->m_AheadFrames = system->blockLength;
    sound->stream = stream;
    sound->data.frames = stream->m_Frames;
    sound->data.channels = exinfo->numchannels;
    sound->data.frequency = float(exinfo->defaultfrequency);
    sound->data.format = exinfo->format;
    sound->data.rawBytes = frames * frameBytes;
    return FMOD_OK;
}

// Opens the file, works out the sound's byte range, reads the first bytes and picks a branch by
// the requested mode and by what those bytes look like. Each branch sets the data's start, format,
// channels, frame count and frequency; the tail shared by all then derives the read-ahead and
// fills in the sound's data.
FMOD_RESULT SoundStream::OpenFile(SystemImpl* system, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                                  SoundImpl* sound)
{
    SoundStream* stream = KitNew<SoundStream>();
    if (stream == nullptr)
        return FMOD_ERR_MEMORY;
    stream->m_Sound = sound;
    sound->stream = stream; // freed with the sound on any failure below
    stream->m_Hooks = SoundFileHooks(system, exinfo);
    unsigned int fileSize = 0;
    FMOD_RESULT result = stream->m_Hooks.open(name, 0, &fileSize, &stream->m_Handle, &stream->m_HandleData);
    if (result != FMOD_OK)
    {
        // Keeps the destructor from closing a handle that the failed open may have left behind.
        stream->m_Handle = nullptr;
        return result;
    }
    uint64_t offset = 0, length = 0;
    result = SoundRange(fileSize, exinfo, offset, length);
    if (result != FMOD_OK)
        return result;
    // The header: the first bytes of the range, read here and checked before anything else.
    uint8_t header[kHeaderBytes];
    const unsigned want = unsigned(std::min<uint64_t>(length, kHeaderBytes));
    unsigned got = 0;
    result = stream->m_Hooks.seek(stream->m_Handle, unsigned(offset), stream->m_HandleData);
    if (result == FMOD_OK && want > 0)
    {
        const FMOD_RESULT read = stream->m_Hooks.read(stream->m_Handle, header, want, &got, stream->m_HandleData);
        // Reaching the end of the file is no failure here, since got tells how much of the header
        // arrived. A hook that claims more bytes than were asked for makes the file bad even if it
        // reports success.
        if (got > want || (read != FMOD_OK && read != FMOD_ERR_FILE_EOF))
            result = read == FMOD_OK ? FMOD_ERR_FILE_BAD : read;
    }
    if (result != FMOD_OK)
        return result;

    const FMOD_SOUND_TYPE suggested = exinfo != nullptr ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    // Raw wins over anything the bytes resemble: a WAV file opened raw plays its header as samples
    // too.
    const bool raw = (mode & FMOD_OPENRAW) != 0 || suggested == FMOD_SOUND_TYPE_RAW;
    const bool bank = got >= 4 && memcmp(header, "ZSBK", 4) == 0, wav = LooksLikeWav(header, got);
    const bool ogg = VorbisDecoder::LooksLikeOgg(header, got);
    // A suggested type admits just its own format. A WAV file with Ogg Vorbis suggested passes
    // every branch by and ends in FMOD_ERR_FORMAT.
    const bool any = suggested == FMOD_SOUND_TYPE_UNKNOWN;
    stream->m_AheadFrames = system->blockLength;
    if (raw)
    {
        if (exinfo == nullptr || !InLimits(exinfo->numchannels, exinfo->defaultfrequency) || BytesPerSample(exinfo->format) == 0)
            return FMOD_ERR_INVALID_PARAM;
        const uint64_t frameBytes = uint64_t(exinfo->numchannels) * uint64_t(BytesPerSample(exinfo->format));
        // Stricter than OpenUser: 1002 bytes of 16-bit stereo are an error, not 250 frames. An
        // empty range passes with 0 frames, and Window then ends the channel at once.
        if (length % frameBytes != 0)
            return FMOD_ERR_FILE_BAD;
        stream->m_DataStart = offset;
        stream->m_Format = exinfo->format;
        stream->m_Signed8 = true;
        stream->m_Channels = exinfo->numchannels;
        stream->m_Frames = uint32_t(length / frameBytes);
        sound->data.frequency = float(exinfo->defaultfrequency);
    }
    else if (bank && (any || suggested == FMOD_SOUND_TYPE_FSB))
    {
        SoundBankInfo info;
        char error[256];
        if (!ParseSoundBankHeader(header, length, info, error, sizeof(error)))
            return FMOD_ERR_FILE_BAD;
        if (info.format == kSoundBankVorbis)
        {
            // The header check has made sure that length is at least the header's size, so the
            // subtraction cannot wrap. Passing info makes the stream prove the header's channels,
            // rate and frame count.
            result = stream->OpenVorbis(offset + kSoundBankHeaderSize, length - kSoundBankHeaderSize, &info);
            if (result != FMOD_OK)
                return result;
            sound->data.frequency = float(stream->m_Rate);
        }
        else
        {
            stream->m_DataStart = offset + kSoundBankHeaderSize;
            stream->m_Format = FMOD_SOUND_FORMAT_PCM16;
            stream->m_Channels = int(info.channels);
            stream->m_Frames = info.frameCount;
            sound->data.frequency = float(info.frequency);
        }
        // A container opens as a bank of one sound, the sub-sound that is played.
        SoundImpl* sub = KitNew<SoundImpl>();
        if (sub == nullptr)
            return FMOD_ERR_MEMORY;
        sub->system = system;
        sub->parent = sound;
        sound->subSound = sub;
    }
    else if (wav && (any || suggested == FMOD_SOUND_TYPE_WAV))
    {
        WavFormat format;
        bool unsupported = false;
        char error[256];
        if (!ParseWavHeaderPrefix(header, got, length, format, unsupported, error, sizeof(error)))
            return unsupported ? FMOD_ERR_FORMAT : FMOD_ERR_FILE_BAD;
        stream->m_DataStart = offset + format.dataOffset;
        stream->m_Format = format.format;
        stream->m_Channels = int(format.channels);
        stream->m_Frames = format.frameCount;
        sound->data.frequency = float(format.sampleRate);
    }
    else if (ogg && (any || suggested == FMOD_SOUND_TYPE_OGGVORBIS))
    {
        result = stream->OpenVorbis(offset, length, nullptr);
        if (result != FMOD_OK)
            return result;
        sound->data.frequency = float(stream->m_Rate);
    }
    else
        return FMOD_ERR_FORMAT;
    // For Vorbis, m_DataSize already holds the encoded size, which VorbisRead and VorbisSeek use
    // as the stream's end; the decoded size must not replace it.
    if (stream->m_Vorbis == nullptr)
        stream->m_DataSize = uint64_t(stream->m_Frames) * uint64_t(stream->m_Channels) * uint64_t(BytesPerSample(stream->m_Format));

    // The read-ahead in frames, from the size the program set in its unit.
    const uint64_t frameBytes = uint64_t(stream->m_Channels) * uint64_t(std::max(BytesPerSample(stream->m_Format), 2));
    uint64_t ahead = system->streamBufferSize;
    switch (system->streamBufferUnit)
    {
        // 400 ms at 44100 Hz are 17640 frames.
        case FMOD_TIMEUNIT_MS: ahead = ahead * uint64_t(sound->data.frequency) / 1000; break;
        case FMOD_TIMEUNIT_PCM: break;
        default: ahead /= frameBytes; break;
    }
    // Between 64 and 1048576 frames, so that a tiny setting still makes progress in useful pieces
    // and a huge one cannot demand an enormous window.
    stream->m_AheadFrames = uint32_t(std::clamp<uint64_t>(ahead, 64, uint64_t(1) << 20));
    sound->data.frames = stream->m_Frames;
    sound->data.channels = stream->m_Channels;
    // A Vorbis sound is reported as PCM16 although the stream decodes it to float; m_Format and
    // the sound's format differ on purpose here.
    sound->data.format = stream->m_Vorbis != nullptr ? FMOD_SOUND_FORMAT_PCM16 : stream->m_Format;
    sound->data.rawBytes = stream->m_DataSize; // the Ogg stream's bytes, or the frames'
    if (sound->subSound != nullptr)
    {
        // The sub-sound gets a copy of the data but the same stream pointer as its parent, so the
        // stream must be deleted through one of them and not both.
        sound->subSound->data = sound->data;
        sound->subSound->stream = stream;
    }
    return FMOD_OK;
}

// ---- Vorbis over the file hooks ----

size_t SoundStream::VorbisRead(void* into, size_t size, size_t count, void* source)
{
    SoundStream* self = static_cast<SoundStream*>(source);
    if (size == 0 || self->m_VorbisPosition >= self->m_DataSize)
        return 0;
    // Whole items that still fit: with 10 bytes left and items of 4, two are read.
    const uint64_t items = std::min<uint64_t>(count, (self->m_DataSize - self->m_VorbisPosition) / size);
    const uint64_t bytes = items * size;
    uint64_t done = 0;
    while (done < bytes)
    {
        unsigned got = 0;
        // At most 1 MiB per call, which also keeps the size within the hook's unsigned parameter.
        // The loop goes on after a short read until an error or an empty one.
        const unsigned want = unsigned(std::min<uint64_t>(bytes - done, 1u << 20));
        const FMOD_RESULT result = self->m_Hooks.read(self->m_Handle, static_cast<uint8_t*>(into) + done, want, &got, self->m_HandleData);
        // Leaves before the false count is added, so the position does not move past what was
        // really read.
        if (got > want)
            break;
        done += got;
        if (result != FMOD_OK || got == 0)
            break;
    }
    self->m_VorbisPosition += done;
    return size_t(done / size);
}

// Positions seen by the decoder count from the start of its stream, and m_DataStart is added for
// the file: with data at 1032, position 500 is file offset 1532.
int SoundStream::VorbisSeek(void* source, int64_t offset, int whence)
{
    SoundStream* self = static_cast<SoundStream*>(source);
    uint64_t to = 0;
    if (!VorbisDecoder::SeekTarget(self->m_VorbisPosition, self->m_DataSize, offset, whence, to))
        return -1;
    // The decoder finds the stream's length by seeking to its end, where nothing is read. A stream
    // that ends its file stands there without moving the file: file systems that refuse a position
    // at the file's end (the engine's archive members) would otherwise fail every such open. The
    // next seek inside the stream places the file again.
    if (to < self->m_DataSize && self->m_Hooks.seek(self->m_Handle, unsigned(self->m_DataStart + to), self->m_HandleData) != FMOD_OK)
        return -1;
    self->m_VorbisPosition = to;
    return 0;
}

long SoundStream::VorbisTell(void* source)
{
    return long(static_cast<SoundStream*>(source)->m_VorbisPosition);
}

// Opens the Ogg stream in the given byte range of the open file. For a bank, expected holds the
// header's figures, which the stream must match; for a bare Ogg file it is null. When a check
// fails after the decoder has opened, m_Vorbis stays set and the destructor clears it.
FMOD_RESULT SoundStream::OpenVorbis(uint64_t start, uint64_t size, const SoundBankInfo* expected)
{
    m_DataStart = start;
    m_DataSize = size;
    m_VorbisPosition = 0;
    // VorbisRead reads from wherever the file stands and just counts along, so the file must be at
    // the stream's start before the decoder opens.
    if (m_Hooks.seek(m_Handle, unsigned(start), m_HandleData) != FMOD_OK)
        return FMOD_ERR_FILE_BAD;
    m_Vorbis = KitNew<OggVorbis_File>();
    if (m_Vorbis == nullptr)
        return FMOD_ERR_MEMORY;
    const ov_callbacks callbacks = {VorbisRead, VorbisSeek, nullptr, VorbisTell};
    if (ov_open_callbacks(this, m_Vorbis, nullptr, 0, callbacks) != 0)
    {
        // There is no opened decoder to clear here; the null pointer keeps the destructor from
        // calling ov_clear on one.
        KitDelete(m_Vorbis);
        m_Vorbis = nullptr;
        return FMOD_ERR_FILE_BAD;
    }
    // The stream is outside data: what it declares is checked before anything is sized by it.
    const vorbis_info* info = ov_info(m_Vorbis, -1);
    const ogg_int64_t total = ov_pcm_total(m_Vorbis, -1);
    // A total of zero or below also covers the error that ov_pcm_total returns. The total is held
    // to 32 bits before it is multiplied, so the product cannot overflow.
    if (info == nullptr || !InLimits(info->channels, int(info->rate)) || total <= 0 || uint64_t(total) > 0xFFFFFFFFu ||
        uint64_t(total) * uint64_t(info->channels) > VorbisDecoder::kMaxSamples)
        return FMOD_ERR_FILE_BAD;
    if (expected != nullptr && (uint32_t(info->channels) != expected->channels || uint32_t(info->rate) != expected->frequency ||
                                uint32_t(total) != expected->frameCount))
        return FMOD_ERR_FILE_BAD;
    m_Channels = info->channels;
    m_Frames = uint32_t(total);
    m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
    m_Rate = uint32_t(info->rate);
    return FMOD_OK;
}

// Makes a stream over the encoded bytes the sound keeps in memory, without the file hooks. Unlike
// the other open functions it does not attach the stream to the sound: the caller receives it and
// owns it, or gets null.
SoundStream* SoundStream::OpenCompressed(SystemImpl* system, SoundImpl* sound)
{
    SoundStream* stream = KitNew<SoundStream>();
    if (stream == nullptr)
        return nullptr;
    stream->m_Sound = sound;
    // The decoder that checked the bytes when the sound opened, when it is still kept; else the
    // bytes are opened again and must still say the same. Either stands at the first frame.
    VorbisDecoder* decoder = system->TakeSpareDecoder(sound->encoded);
    if (decoder == nullptr)
    {
        char error[256];
        decoder = KitNew<VorbisDecoder>();
        if (decoder != nullptr && !decoder->Open(sound->encoded, sound->encodedSize, error, sizeof(error)))
        {
            KitDelete(decoder);
            decoder = nullptr;
        }
    }
    // Handed over before the checks, so deleting the stream on a mismatch deletes the decoder with
    // it.
    stream->m_Decoder = decoder;
    if (decoder == nullptr || decoder->Frames() != sound->data.frames || decoder->Channels() != sound->data.channels)
    {
        KitDelete(stream);
        return nullptr;
    }
    stream->m_Vorbis = decoder->File();
    stream->m_Channels = decoder->Channels();
    stream->m_Frames = decoder->Frames();
    stream->m_Rate = decoder->Rate();
    stream->m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
    stream->m_AheadFrames = system->blockLength;
    return stream;
}

// ---- Mixer thread ----

bool SoundStream::Seek(uint32_t frame)
{
    // A decoder standing where it is asked to be is left alone: it decodes on exactly as it would.
    if (m_Vorbis != nullptr && m_FileNext == frame)
        return true;
    m_FileNext = frame;
    // A program that gave no position callback cannot be told to move; the seek then counts as
    // done and its next read simply supplies what comes next.
    if (m_User)
        return m_UserSeek == nullptr ||
               m_UserSeek(reinterpret_cast<FMOD_SOUND*>(static_cast<Sound*>(m_Sound)), 0, frame, FMOD_TIMEUNIT_PCM) == FMOD_OK;
    if (m_Vorbis != nullptr)
        return ov_pcm_seek(m_Vorbis, ogg_int64_t(frame)) == 0;
    // Frame 100 of 16-bit stereo whose data starts at 44 is at 44 + 100 * 4 = 444.
    const uint64_t frameBytes = uint64_t(m_Channels) * uint64_t(BytesPerSample(m_Format));
    return m_Hooks.seek(m_Handle, unsigned(m_DataStart + uint64_t(frame) * frameBytes), m_HandleData) == FMOD_OK;
}

// Fills out with up to count interleaved float frames, for which the caller must have room,
// starting where the source stands. It does not touch m_FileNext; Window advances that by got.
// False means the source failed or fell short.
bool SoundStream::Read(float* out, uint32_t count, uint32_t& got)
{
    got = 0;
    if (m_Vorbis != nullptr)
    {
        while (got < count)
        {
            float** planes = nullptr;
            int section = 0;
            // The library may return fewer frames than asked, hence the loop. Its planes hold
            // until the next call on the file, so they are copied out straight away. A negative
            // result, such as a gap in the data, fails the read.
            const long frames = ov_read_float(m_Vorbis, &planes, int(std::min<uint32_t>(count - got, 4096)), &section);
            if (frames <= 0)
                return frames == 0 && got > 0; // the stream ended before its declared length, or broke
            if (m_Channels == 1)
                memcpy(out + got, planes[0], size_t(frames) * sizeof(float)); // a mono plane is already interleaved
            else
                for (long i = 0; i < frames; ++i)
                    for (int c = 0; c < m_Channels; ++c)
                        out[(size_t(got) + size_t(i)) * size_t(m_Channels) + size_t(c)] = planes[c][i];
            got += uint32_t(frames);
        }
        return true;
    }
    const uint64_t frameBytes = uint64_t(m_Channels) * uint64_t(BytesPerSample(m_Format));
    const uint64_t bytes = uint64_t(count) * frameBytes;
    // The byte buffer is kept between calls and grows when a request is larger. Its old content is
    // not copied, since each read overwrites it from the start.
    if (bytes > m_BytesCapacity)
    {
        uint8_t* larger = static_cast<uint8_t*>(KitAllocate(size_t(bytes), FMOD_MEMORY_STREAMFILE, "stream read"));
        if (larger == nullptr)
            return false;
        KitFree(m_Bytes, FMOD_MEMORY_STREAMFILE, "stream read");
        m_Bytes = larger;
        m_BytesCapacity = bytes;
    }
    unsigned read = 0;
    if (m_User)
    {
        // A user sound fills the whole request or fails; its error ends the sound.
        if (m_UserRead(reinterpret_cast<FMOD_SOUND*>(static_cast<Sound*>(m_Sound)), m_Bytes, unsigned(bytes)) != FMOD_OK)
            return false;
        read = unsigned(bytes);
    }
    else
    {
        const FMOD_RESULT result = m_Hooks.read(m_Handle, m_Bytes, unsigned(bytes), &read, m_HandleData);
        // The end of the file is let through here; the comparison of frames with count at the end
        // decides whether it came too early.
        if (read > bytes || (result != FMOD_OK && result != FMOD_ERR_FILE_EOF))
            return false;
    }
    const uint32_t frames = uint32_t(read / frameBytes);
    // Signed bytes map to -1.0 up to just below 1.0: -128 gives -1.0 and 64 gives 0.5.
    if (m_Format == FMOD_SOUND_FORMAT_PCM8 && m_Signed8)
        for (uint64_t i = 0; i < uint64_t(frames) * uint64_t(m_Channels); ++i)
            out[i] = float(int8_t(m_Bytes[i])) / 128.0f;
    else
    {
        WavFormat format;
        format.format = m_Format;
        format.channels = uint32_t(m_Channels);
        format.frameCount = frames;
        DecodeWavSamples(m_Bytes, format, out);
    }
    got = frames;
    return frames == count; // a file cut short of its declared frames is damage
}

// Makes room for that many frames in all, not that many more, and keeps the m_Count frames already
// there. If the allocation fails, the old window and its capacity are unchanged.
bool SoundStream::Reserve(uint64_t frames)
{
    if (frames <= m_Capacity)
        return true;
    // At least doubles, so that a window growing by small steps is not copied each time: a
    // capacity of 1000 asked for 1200 becomes 2000.
    const uint64_t capacity = std::max(frames, m_Capacity * 2);
    float* larger = static_cast<float*>(KitAllocate(size_t(capacity * uint64_t(m_Channels) * sizeof(float)), FMOD_MEMORY_STREAMDECODE,
                                                    "stream window"));
    if (larger == nullptr)
        return false;
    // On the first call there is no old window and m_Count is 0, so nothing is copied from a null
    // pointer.
    if (m_Count > 0)
        memcpy(larger, m_Window, size_t(m_Count * uint64_t(m_Channels) * sizeof(float)));
    KitFree(m_Window, FMOD_MEMORY_STREAMDECODE, "stream window");
    m_Window = larger;
    m_Capacity = capacity;
    return true;
}

// Gives the mixer a view of the frames from position over span, and in first the position its
// first frame stands for. Positions run on through loops while the source jumps back: with a loop
// over frames 0 to 99, position 250 is source frame 50. m_Start and m_Count describe the window in
// positions, m_FileNext in source frames. False means reading or memory failed. A view with too
// few frames means the sound has ended.
bool SoundStream::Window(uint64_t play, double position, double span, bool loop, uint32_t loopStart, uint32_t loopEnd, SoundData& view,
                         uint64_t& first)
{
    view = SoundData();
    first = 0;
    if (m_Frames == 0)
        return true; // nothing to play: the channel ends
    // Converting a negative double to an unsigned integer is undefined, so it is raised to 0
    // first.
    if (position < 0)
        position = 0;
    const uint64_t from = uint64_t(position);
    // Position 100.5 with a span of 512 gives 614, so frames 100 to 613 are needed.
    const uint64_t to = uint64_t(position + span) + 2; // the frame after the last one read, and one more
    // loopEnd is the last frame played, not the one after it. m_Frames is not 0 here, so the
    // subtraction cannot wrap, and afterwards loopStart <= loopEnd < m_Frames holds.
    loopEnd = std::min(loopEnd, m_Frames - 1);
    loopStart = std::min(loopStart, loopEnd);
    // A position exactly at the window's end still counts as going on: the source already stands
    // there, so no seek is needed. Another play number forces a fresh start even if the position
    // would fit.
    if (!m_Playing || play != m_Play || from < m_Start || from > m_Start + m_Count)
    {
        // A new play or a jump: read from the file frame the position stands for.
        uint64_t fileFrame = from;
        // Folds the position back into the loop: with a loop of 10 to 19, position 25 becomes 10 +
        // 15 % 10 = 15.
        if (loop && fileFrame > loopEnd)
            fileFrame = loopStart + (fileFrame - loopStart) % (uint64_t(loopEnd) - loopStart + 1);
        m_Playing = true;
        m_Play = play;
        m_Start = from;
        m_Count = 0;
        // Starting past the last frame is not an error: there is no seek, and the view comes back
        // empty.
        m_Ended = fileFrame >= m_Frames;
        if (!m_Ended && !Seek(uint32_t(fileFrame)))
            return false;
    }
    if (from > m_Start)
    {
        // Frames behind the position are done with.
        const uint64_t drop = from - m_Start;
        // Source and target overlap, which rules out memcpy. The test above has ensured that drop
        // is at most m_Count.
        memmove(m_Window, m_Window + drop * uint64_t(m_Channels), size_t((m_Count - drop) * uint64_t(m_Channels) * sizeof(float)));
        m_Start = from;
        m_Count -= drop;
    }
    if (m_Start + m_Count < to && !m_Ended)
    {
        // Read ahead: at least the stream buffer, at least what this block needs.
        uint64_t want = std::max<uint64_t>(to - (m_Start + m_Count), m_AheadFrames);
        // All the room is made before the loop, so m_Window does not move while it is being
        // filled.
        if (!Reserve(m_Count + want))
            return false;
        while (want > 0 && !m_Ended)
        {
            // One refill may go round a short loop several times: from the start of a loop of 10
            // frames, 35 wanted frames are read as 10, 10, 10 and 5. Frames before loopStart are
            // played once, as the lead-in.
            if (loop && m_FileNext > loopEnd && !Seek(loopStart))
                return false;
            const uint32_t end = loop ? loopEnd + 1 : m_Frames;
            // Reached without a loop, since a looping stream has just been sent back to loopStart.
            // Once m_Ended is set, later calls use up what is left in the window until a new play
            // or a jump.
            if (m_FileNext >= end)
            {
                m_Ended = true;
                break;
            }
            const uint32_t count = uint32_t(std::min<uint64_t>(want, end - m_FileNext));
            uint32_t got = 0;
            if (!Read(m_Window + m_Count * uint64_t(m_Channels), count, got))
                return false;
            // All three move together: the source, the window's fill and what is still missing.
            m_FileNext += got;
            m_Count += got;
            want -= got;
        }
    }
    // The view points into the window itself and is good until the next call, which may shift or
    // replace it. It can hold many more frames than this block needs because of the read-ahead.
    view.samples = m_Window;
    view.frames = uint32_t(m_Count);
    view.channels = m_Channels;
    view.frequency = m_Sound->data.frequency;
    view.format = m_Sound->data.format;
    first = m_Start;
    return true;
}
} // namespace audiokit
