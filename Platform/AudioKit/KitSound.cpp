// Sounds (opened whole through the file hooks and decoded: sound-bank containers and WAV files)
// and the channel calls.
#include <atomic>
#include <cstdio>
#include <cstring>
#include "Platform/AudioKit/KitCallText.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/SoundBank.h"
#include "Platform/AudioKit/SoundLoader.h"
#include "Platform/AudioKit/SoundStream.h"
#include "Platform/AudioKit/VorbisDecoder.h"
#include "Platform/AudioKit/WavFile.h"

namespace audiokit
{
namespace
{
// No sound of ours comes near this; a larger range is damage, not a sound to allocate for.
constexpr uint64_t kMaxSoundBytes = uint64_t(1) << 30;

// The stdio files used when the program installs no file hooks.
FMOD_RESULT StdOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    // Binary mode keeps the bytes untouched; where text mode translates line endings, the reads
    // would no longer match the size measured below.
    FILE* file = fopen(name, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    if (fseek(file, 0, SEEK_END) != 0)
    {
        fclose(file);
        return FMOD_ERR_FILE_BAD;
    }
    const long size = ftell(file);
    // The hook interface reports sizes as a 32-bit unsigned, so a longer file is refused here
    // instead of being truncated. The seek back to the start undoes the measuring, so that the
    // first read begins at byte 0.
    if (size < 0 || uint64_t(size) > 0xFFFFFFFFu || fseek(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        return FMOD_ERR_FILE_BAD;
    }
    *filesize = unsigned(size);
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT StdClose(void* handle, void*)
{
    // A null handle answers FMOD_ERR_FILE_BAD without reaching fclose, because the test on the
    // left is made first.
    return handle != nullptr && fclose(static_cast<FILE*>(handle)) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT StdRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    // The count is reported even when the read falls short, so the caller can use the tail that
    // comes with the end-of-file answer. With 40 bytes left and 100 asked for, bytesread is 40 and
    // the result is FMOD_ERR_FILE_EOF.
    const size_t got = fread(buffer, 1, sizebytes, static_cast<FILE*>(handle));
    *bytesread = unsigned(got);
    if (got < sizebytes)
        return ferror(static_cast<FILE*>(handle)) ? FMOD_ERR_FILE_BAD : FMOD_ERR_FILE_EOF;
    return FMOD_OK;
}

FMOD_RESULT StdSeek(void* handle, unsigned int pos, void*)
{
    return fseek(static_cast<FILE*>(handle), long(pos), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}


// Owner of the buffer a whole sound is read into, freed on every way out of OpenWhole. The
// decoders only borrow it, so whatever must outlive the open has to be copied. Pass it by
// reference: a copy would free the same bytes twice.
struct ByteRange
{
    uint8_t* bytes = nullptr;
    uint64_t size = 0;
    // The category and label match the allocation in ReadRange. The bytes are still null here when
    // the file could not be opened or its range was refused.
    ~ByteRange() { KitFree(bytes, FMOD_MEMORY_GENERAL, "sound file"); }
};

// The sound's bytes: the range at fileoffset of length bytes (0: to the end), checked against the
// file's size before anything is allocated for it.
FMOD_RESULT ReadRange(const FileHooks& hooks, const char* name, const FMOD_CREATESOUNDEXINFO* exinfo, ByteRange& out,
                      const std::atomic<bool>& cancel)
{
    unsigned int fileSize = 0;
    void* handle = nullptr;
    void* userdata = nullptr;
    // Once this open succeeds there is no early return: failures travel in result down to the
    // single close at the end, so the handle is closed exactly once.
    FMOD_RESULT result = hooks.open(name, 0, &fileSize, &handle, &userdata);
    if (result != FMOD_OK)
        return result;
    uint64_t offset = 0, length = 0;
    result = SoundRange(fileSize, exinfo, offset, length);
    if (result == FMOD_OK)
        result = hooks.seek(handle, unsigned(offset), userdata);
    if (result == FMOD_OK)
    {
        out.bytes = static_cast<uint8_t*>(KitAllocate(size_t(length), FMOD_MEMORY_GENERAL, "sound file"));
        if (out.bytes == nullptr)
            result = FMOD_ERR_MEMORY;
    }
    uint64_t got = 0;
    while (result == FMOD_OK && got < length)
    {
        // Asked before each piece, so a cancelled open waits for at most one read of 1 MiB before
        // it gives up.
        if (cancel.load())
        {
            result = FMOD_ERR_FILE_BAD; // released while opening: nobody reads the result
            break;
        }
        unsigned int read = 0;
        // Pieces of at most 1 MiB: a sound of 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB.
        const unsigned int want = unsigned(length - got < (1u << 20) ? length - got : (1u << 20));
        const FMOD_RESULT step = hooks.read(handle, out.bytes + got, want, &read, userdata);
        // A hook may come from the program, so its count is checked before use: a count above what
        // was asked would carry got past length, and the size handed to the decoders would exceed
        // the buffer.
        if (read > want)
            result = FMOD_ERR_FILE_BAD;
        else
            got += read;
        // A short read that reports success simply goes round again. A read of zero bytes has to
        // stop the loop, which would otherwise never end. An end-of-file answer that arrives
        // together with the last wanted bytes is no error, hence the test of got against length.
        if (result == FMOD_OK && (step != FMOD_OK || read == 0) && got < length)
            result = step == FMOD_OK || step == FMOD_ERR_FILE_EOF ? FMOD_ERR_FILE_BAD : step; // cut short
    }
    // Equal to the requested length whenever the result is FMOD_OK; the decoders take it as the
    // bound of the buffer.
    out.size = got;
    hooks.close(handle, userdata);
    return result;
}

} // namespace

// Turns the extended info into a checked range, without touching the file. For a file of 1000
// bytes, offset 200 with length 0 gives the 800 bytes to the end, while offset 200 with length 900
// is refused. An offset equal to the file size with length 0 passes as an empty range.
FMOD_RESULT SoundRange(unsigned int fileSize, const FMOD_CREATESOUNDEXINFO* exinfo, uint64_t& offset, uint64_t& length)
{
    offset = exinfo != nullptr ? exinfo->fileoffset : 0;
    length = exinfo != nullptr ? exinfo->length : 0;
    // Must come before the subtractions below: they are unsigned, and an offset past the end would
    // wrap them to a huge length.
    if (offset > fileSize)
        return FMOD_ERR_FILE_BAD;
    if (length == 0)
        length = fileSize - offset;
    if (length > fileSize - offset || length > kMaxSoundBytes)
        return FMOD_ERR_FILE_BAD;
    return FMOD_OK;
}

// Picks one complete set of file functions: the sound's own first, then the system's, then stdio.
// The set is returned by value, so the file work that follows runs without the system lock.
FileHooks SoundFileHooks(SystemImpl* system, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    // All four or none: a sound that brings only some of them falls through to the system's set,
    // because handles made by one open function mean nothing to another set's read or close.
    if (exinfo != nullptr && exinfo->useropen && exinfo->userclose && exinfo->userread && exinfo->userseek)
        return FileHooks{exinfo->useropen, exinfo->userclose, exinfo->userread, exinfo->userseek};
    std::lock_guard<std::mutex> held(system->lock);
    // The open function alone decides whether the program's hooks are installed.
    if (system->fileOpen != nullptr)
        return FileHooks{system->fileOpen, system->fileClose, system->fileRead, system->fileSeek};
    return FileHooks{StdOpen, StdClose, StdRead, StdSeek};
}

namespace
{
// Allocates the decoded buffer. The count is in single samples, frames times channels, so 1000
// stereo frames need 2000 floats.
FMOD_RESULT TakeSamples(SoundImpl* sound, uint64_t count)
{
    sound->data.samples = static_cast<float*>(KitAllocate(size_t(count) * sizeof(float), FMOD_MEMORY_SAMPLE, "sound"));
    if (sound->data.samples == nullptr)
        return FMOD_ERR_MEMORY;
    // Set only once the memory is held, since DiscardSoundData frees the samples by this flag.
    sound->ownsSamples = true;
    return FMOD_OK;
}

// One Ogg Vorbis stream, decoded whole. A container's header (expected, else null) must name the
// stream's channels, rate and decoded length; all of it is checked before the samples are
// allocated. A compressed sample keeps the stream's bytes instead, for its channels to decode,
// and the decoder that checked them (over the kept bytes) for its first play.
FMOD_RESULT DecodeVorbis(const uint8_t* bytes, uint64_t size, const SoundBankInfo* expected, SoundImpl* sound)
{
    VorbisDecoder local;
    VorbisDecoder* decoder = &local;
    // Two paths share the header checks below: a plain sample decodes with the decoder on the
    // stack, a compressed one with a heap decoder that outlives this call.
    if (sound->Compressed())
    {
        // Kept as it is: the channels decode it as they play (damage past the headers ends them).
        uint8_t* kept = static_cast<uint8_t*>(KitAllocate(size_t(size), FMOD_MEMORY_SAMPLE, "compressed sound"));
        if (kept == nullptr)
            return FMOD_ERR_MEMORY;
        // The source belongs to the caller's ByteRange, which frees it when the open returns, so a
        // sound that stays compressed needs bytes of its own.
        memcpy(kept, bytes, size_t(size));
        sound->encoded = kept; // the caller frees it when the open fails
        sound->encodedSize = size;
        sound->ownsEncoded = true;
        // From here on the decoder must read the kept copy, because it may still be in use after
        // the source is gone. The same address later serves as the key for finding the spare
        // decoder.
        bytes = kept;
        decoder = KitNew<VorbisDecoder>();
        if (decoder == nullptr)
            return FMOD_ERR_MEMORY;
    }
    char error[256];
    const bool opened = decoder->Open(bytes, size, error, sizeof(error));
    // The order matters: the decoder's channels, rate and frames are asked for only after a
    // successful open.
    const bool agrees = opened && (expected == nullptr || (uint32_t(decoder->Channels()) == expected->channels &&
                                                           decoder->Rate() == expected->frequency && decoder->Frames() == expected->frameCount));
    if (!agrees)
    {
        // Only the heap decoder is deleted; the local one lives on the stack. The kept bytes stay
        // with the sound for the caller to discard.
        if (decoder != &local)
            KitDelete(decoder);
        return FMOD_ERR_FILE_BAD;
    }
    sound->data.frames = decoder->Frames();
    sound->data.channels = decoder->Channels();
    sound->data.frequency = float(decoder->Rate());
    // The samples are held as floats, yet the sound reports 16-bit PCM, and Sound::getLength
    // computes its byte length from that: 1000 stereo frames answer 4000 bytes.
    sound->data.format = FMOD_SOUND_FORMAT_PCM16;
    // The size of the encoded stream, not of the decoded samples.
    sound->data.rawBytes = size;
    if (decoder != &local)
    {
        // Hands the decoder over to the system, which deletes it if no channel takes it. It must
        // not be used here after this call.
        sound->system->KeepSpareDecoder(bytes, decoder);
        return FMOD_OK;
    }
    // Both factors are widened before multiplying, so a long stream with several channels cannot
    // overflow 32 bits.
    const FMOD_RESULT result = TakeSamples(sound, uint64_t(decoder->Frames()) * uint64_t(decoder->Channels()));
    if (result != FMOD_OK)
        return result;
    if (!decoder->ReadAll(sound->data.samples, error, sizeof(error)))
        return FMOD_ERR_FILE_BAD; // the caller frees what was taken
    return FMOD_OK;
}

// Decodes the payload behind the container header into the bank sound, then hangs a sub-sound on
// it that shares the result. On failure the bank may already own memory, which is left for the
// caller to discard.
FMOD_RESULT DecodeBank(const ByteRange& range, SoundImpl* sound)
{
    SoundBankInfo info;
    char error[256];
    if (!ParseSoundBankHeader(range.bytes, range.size, info, error, sizeof(error)))
        return FMOD_ERR_FILE_BAD;
    const uint8_t* data = range.bytes + kSoundBankHeaderSize;
    if (info.format == kSoundBankVorbis)
    {
        const FMOD_RESULT result = DecodeVorbis(data, range.size - kSoundBankHeaderSize, &info, sound);
        if (result != FMOD_OK)
            return result;
    }
    else
    {
        const uint64_t count = uint64_t(info.frameCount) * info.channels;
        const FMOD_RESULT result = TakeSamples(sound, count);
        if (result != FMOD_OK)
            return result;
        // Each sample is put together from two little-endian bytes, whatever the machine's own
        // byte order, and scaled to the range from -1 to just under 1. Bytes 00 40 give 16384 and
        // so 0.5; bytes 00 80 give -32768 and so -1.0.
        for (uint64_t i = 0; i < count; ++i)
            sound->data.samples[i] = float(int16_t(uint16_t(data[2 * i] | data[2 * i + 1] << 8))) / 32768.0f;
        sound->data.frames = info.frameCount;
        sound->data.channels = int(info.channels);
        sound->data.frequency = float(info.frequency);
        sound->data.format = FMOD_SOUND_FORMAT_PCM16;
        sound->data.rawBytes = count * 2;
    }
    // A container opens as a bank of one sound, the sub-sound that is played.
    SoundImpl* sub = KitNew<SoundImpl>();
    if (sub == nullptr)
        return FMOD_ERR_MEMORY;
    // The sub-sound borrows the bank's samples and encoded bytes: the pointers are copied, but
    // neither ownership flag is set, so the bank alone frees them. The parent link is what makes
    // Sound::release refuse a sub-sound.
    sub->system = sound->system;
    sub->parent = sound;
    sub->data = sound->data;
    sub->encoded = sound->encoded;
    sub->encodedSize = sound->encodedSize;
    sound->subSound = sub;
    return FMOD_OK;
}

// The parser's unsupported flag separates a WAV file of a kind that is not handled
// (FMOD_ERR_FORMAT) from a damaged one (FMOD_ERR_FILE_BAD). The sound's fields are filled in only
// after the samples are in place.
FMOD_RESULT DecodeWav(const ByteRange& range, SoundImpl* sound)
{
    WavFormat format;
    bool unsupported = false;
    char error[256];
    if (!ParseWavHeader(range.bytes, range.size, format, unsupported, error, sizeof(error)))
        return unsupported ? FMOD_ERR_FORMAT : FMOD_ERR_FILE_BAD;
    const FMOD_RESULT result = TakeSamples(sound, uint64_t(format.frameCount) * format.channels);
    if (result != FMOD_OK)
        return result;
    DecodeWavSamples(range.bytes, format, sound->data.samples);
    sound->data.frames = format.frameCount;
    sound->data.channels = int(format.channels);
    sound->data.frequency = float(format.sampleRate);
    sound->data.format = format.format;
    // Counted in the file's sample format, not in the floats held in memory: 100 stereo frames of
    // 16-bit PCM give 400.
    sound->data.rawBytes = uint64_t(format.frameCount) * format.channels * uint64_t(BytesPerSample(format.format));
    return FMOD_OK;
}

// Raw sounds: the bytes are frames of the extended info's format, channels and rate (8-bit
// samples signed here, unlike WAV's).
FMOD_RESULT DecodeRaw(const ByteRange& range, const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* sound)
{
    // Raw bytes carry no header, so the extended info is mandatory and must be complete. A format
    // for which BytesPerSample answers 0 is refused here, which also keeps the division below from
    // dividing by zero.
    if (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > int(kWavMaxChannels) ||
        exinfo->defaultfrequency < int(kWavMinRate) || exinfo->defaultfrequency > int(kWavMaxRate) || BytesPerSample(exinfo->format) == 0)
        return FMOD_ERR_INVALID_PARAM;
    const uint64_t frameBytes = uint64_t(exinfo->numchannels) * uint64_t(BytesPerSample(exinfo->format));
    // Only whole frames are accepted. A 16-bit stereo frame takes 4 bytes, so 4000 bytes make 1000
    // frames, while 4002 bytes are refused.
    if (range.size % frameBytes != 0)
        return FMOD_ERR_FILE_BAD;
    WavFormat format;
    format.format = exinfo->format;
    format.channels = uint32_t(exinfo->numchannels);
    format.sampleRate = uint32_t(exinfo->defaultfrequency);
    format.frameCount = uint32_t(range.size / frameBytes);
    const uint64_t count = uint64_t(format.frameCount) * format.channels;
    const FMOD_RESULT result = TakeSamples(sound, count);
    if (result != FMOD_OK)
        return result;
    // Signed 8-bit samples are converted here: byte 0x40 becomes 0.5 and byte 0x80 becomes -1.0.
    // The other formats go through the WAV conversion, driven by the format filled in above.
    if (format.format == FMOD_SOUND_FORMAT_PCM8)
        for (uint64_t i = 0; i < count; ++i)
            sound->data.samples[i] = float(int8_t(range.bytes[i])) / 128.0f;
    else
        DecodeWavSamples(range.bytes, format, sound->data.samples);
    sound->data.frames = format.frameCount;
    sound->data.channels = int(format.channels);
    sound->data.frequency = float(format.sampleRate);
    sound->data.format = format.format;
    sound->data.rawBytes = range.size;
    return FMOD_OK;
}

bool LooksLikeBank(const ByteRange& range)
{
    // The size is tested first so that a range shorter than the tag is never read past its end.
    return range.size >= 4 && memcmp(range.bytes, "ZSBK", 4) == 0;
}

FMOD_RESULT OpenWhole(SystemImpl* system, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, FMOD_SOUND_TYPE suggested,
                      SoundImpl* sound);
} // namespace

// Opens a sound by one of three routes (user callbacks, file stream, whole file) and then sets
// what they have in common. On failure the sound may be partly filled, and the caller has to
// discard it.
FMOD_RESULT OpenSound(SystemImpl* system, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* sound)
{
    const FMOD_SOUND_TYPE suggested = exinfo != nullptr ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_RESULT result = FMOD_OK;
    // Comes before the name test, because a sound fed by callbacks may have no name at all.
    if ((mode & FMOD_OPENUSER) != 0)
        result = SoundStream::OpenUser(system, exinfo, sound);
    else if (name == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    else if ((mode & FMOD_CREATESTREAM) != 0)
    {
        if (suggested != FMOD_SOUND_TYPE_UNKNOWN && suggested != FMOD_SOUND_TYPE_FSB && suggested != FMOD_SOUND_TYPE_WAV &&
            suggested != FMOD_SOUND_TYPE_OGGVORBIS && suggested != FMOD_SOUND_TYPE_RAW)
            return FMOD_ERR_FORMAT;
        result = SoundStream::OpenFile(system, name, mode, exinfo, sound);
    }
    else
        result = OpenWhole(system, name, mode, exinfo, suggested, sound);
    if (result != FMOD_OK)
        return result;
    sound->mode = mode;
    sound->loopStart = 0;
    // The loop end is inclusive: 1000 frames loop from 0 to 999. An empty sound gets 0, since 0 -
    // 1 would wrap to the largest unsigned value.
    sound->loopEnd = sound->data.frames > 0 ? sound->data.frames - 1 : 0;
    sound->userData.store(exinfo != nullptr ? exinfo->userdata : nullptr);
    // The sub-sound takes the bank's settings once, at this point. Later calls of setLoopPoints or
    // setUserData on the bank do not reach it.
    if (SoundImpl* sub = sound->subSound)
    {
        sub->mode = mode;
        sub->loopStart = sound->loopStart;
        sub->loopEnd = sound->loopEnd;
        sub->userData.store(sound->userData.load());
    }
    return FMOD_OK;
}

namespace
{
// A sample or compressed sample: the range read whole, then decoded.
FMOD_RESULT OpenWhole(SystemImpl* system, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, FMOD_SOUND_TYPE suggested,
                      SoundImpl* sound)
{
    // Either the mode bit or the suggested type asks for raw, and raw then wins over any other
    // suggestion.
    const bool raw = (mode & FMOD_OPENRAW) != 0 || suggested == FMOD_SOUND_TYPE_RAW;
    if (!raw && suggested != FMOD_SOUND_TYPE_UNKNOWN && suggested != FMOD_SOUND_TYPE_FSB && suggested != FMOD_SOUND_TYPE_WAV &&
        suggested != FMOD_SOUND_TYPE_OGGVORBIS)
        return FMOD_ERR_FORMAT;
    sound->mode = mode; // the decoders ask whether the sound stays compressed
    const FileHooks hooks = SoundFileHooks(system, exinfo);
    ByteRange range;
    FMOD_RESULT result = ReadRange(hooks, name, exinfo, range, sound->cancelOpen);
    if (result != FMOD_OK)
        return result;
    // The suggested type is tried first; bytes that are not of it at all answer "unsupported", so
    // that a caller may try again without the suggestion, which probes the header.
    const bool bank = LooksLikeBank(range), wav = LooksLikeWav(range.bytes, range.size);
    const bool ogg = VorbisDecoder::LooksLikeOgg(range.bytes, range.size);
    // Raw is decided before the probes count, so raw data that happens to begin like a bank or a
    // WAV file is still taken as raw. A WAV suggestion for an Ogg file ends in FMOD_ERR_FORMAT,
    // whereas a bank with the right tag but a bad header answers FMOD_ERR_FILE_BAD from its
    // decoder.
    if (raw)
        result = DecodeRaw(range, exinfo, sound);
    else if (suggested == FMOD_SOUND_TYPE_FSB && bank)
        result = DecodeBank(range, sound);
    else if (suggested == FMOD_SOUND_TYPE_WAV && wav)
        result = DecodeWav(range, sound);
    else if (suggested == FMOD_SOUND_TYPE_UNKNOWN && bank)
        result = DecodeBank(range, sound);
    else if (suggested == FMOD_SOUND_TYPE_UNKNOWN && wav)
        result = DecodeWav(range, sound);
    else if ((suggested == FMOD_SOUND_TYPE_OGGVORBIS || suggested == FMOD_SOUND_TYPE_UNKNOWN) && ogg)
        result = DecodeVorbis(range.bytes, range.size, nullptr, sound);
    else
        result = FMOD_ERR_FORMAT;
    return result;
}
} // namespace

// Takes ownership of the decoder. The system has one slot for all sounds, so a second compressed
// sound evicts the first one's decoder, and TakeSpareDecoder then answers null for the first.
void SystemImpl::KeepSpareDecoder(const uint8_t* bytes, VorbisDecoder* decoder)
{
    VorbisDecoder* previous = nullptr;
    {
        std::lock_guard<std::mutex> held(lock);
        previous = spareDecoder;
        spareDecoder = decoder;
        spareBytes = bytes;
    }
    // Deleted after the lock is released, so that other threads do not wait for the clean-up.
    KitDelete(previous);
}

// Takes no lock itself: the caller must already hold the system lock, as DropSpareDecoder does.
// The decoder is matched by the address of its encoded bytes, and a non-null result belongs to the
// caller.
VorbisDecoder* SystemImpl::TakeSpareDecoder(const uint8_t* bytes)
{
    if (bytes == nullptr || bytes != spareBytes)
        return nullptr;
    VorbisDecoder* decoder = spareDecoder;
    spareDecoder = nullptr;
    spareBytes = nullptr;
    return decoder;
}

// Deletes the spare decoder only if it reads these bytes; another sound's spare stays in the slot.
void SystemImpl::DropSpareDecoder(const uint8_t* bytes)
{
    VorbisDecoder* dropped = nullptr;
    {
        std::lock_guard<std::mutex> held(lock);
        dropped = TakeSpareDecoder(bytes);
    }
    KitDelete(dropped);
}

// Frees whatever an open, complete or failed halfway, left in the sound. The pointers and
// ownership flags are cleared on the way, so calling it again frees nothing twice.
void DiscardSoundData(SoundImpl* sound)
{
    if (sound->ownsEncoded)
    {
        // Must precede the free: the spare decoder reads these very bytes. The slot is also keyed
        // by their address, which a later allocation could receive again.
        sound->system->DropSpareDecoder(sound->encoded);
        KitFree(const_cast<uint8_t*>(sound->encoded), FMOD_MEMORY_SAMPLE, "compressed sound");
    }
    sound->encoded = nullptr;
    sound->ownsEncoded = false;
    KitDelete(sound->stream);
    sound->stream = nullptr;
    // The sub-sound goes before the samples it shares are freed.
    KitDelete(sound->subSound);
    sound->subSound = nullptr;
    if (sound->ownsSamples)
        KitFree(sound->data.samples, FMOD_MEMORY_SAMPLE, "sound");
    sound->ownsSamples = false;
    sound->data = SoundData();
}

// ---- Sound ----

FMOD_RESULT Sound::release()
{
    KIT_CALL(Impl(this)->system, "Sound::release");
    SoundImpl* self = Impl(this);
    SystemImpl* system = self->system;
    // Deleting the sub-sound alone would leave the bank with a dangling pointer that it deletes
    // again later.
    if (self->parent != nullptr)
        return FMOD_ERR_INVALID_PARAM; // a sub-sound goes with its bank
    // Still opening: the loader lets go of it first.
    if (self->openState.load() == 1 && system->loader != nullptr)
        system->loader->Cancel(self);
    // Channels playing it (or its sub-sound) end first, with their callbacks.
    KitVector<ChannelImpl*> playing;
    {
        std::unique_lock<std::mutex> held(system->lock);
        system->WaitForBlock(held);
        // The channels are only collected under the lock and ended after it is dropped: EndChannel
        // is called without the lock, here as in Channel::stop, and the mutex is not recursive.
        for (ChannelImpl* channel : system->channelPool)
            if (channel->inUse && (channel->sound == self || (self->subSound != nullptr && channel->sound == self->subSound)))
                playing.push_back(channel);
    }
    for (ChannelImpl* channel : playing)
        system->EndChannel(channel);
    {
        std::unique_lock<std::mutex> held(system->lock);
        system->WaitForBlock(held);
        // Walks backwards so that erasing an entry does not shift those still to be visited. Both
        // the bank and its sub-sound leave the list before their memory goes.
        for (size_t i = system->sounds.size(); i-- > 0;)
            if (system->sounds[i] == self || system->sounds[i] == self->subSound)
                system->sounds.erase(system->sounds.begin() + long(i));
    }
    DiscardSoundData(self);
    KitDelete(self);
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    KIT_CALL(Impl(this)->system, "Sound::getSubSound", index, subsound);
    SoundImpl* self = Impl(this);
    // Tested before subSound is looked at, since the loader may still be filling in a sound that
    // is not ready.
    if (!self->Ready())
        return FMOD_ERR_NOTREADY;
    if (subsound == nullptr || index != 0 || self->subSound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *subsound = self->subSound;
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    KIT_CALL(Impl(this)->system, "Sound::getNumSubSounds", numsubsounds);
    if (numsubsounds == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!Impl(this)->Ready())
        return FMOD_ERR_NOTREADY;
    *numsubsounds = Impl(this)->subSound != nullptr ? 1 : 0;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    KIT_CALL(Impl(this)->system, "Sound::getLength", length, lengthtype);
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!Impl(this)->Ready())
        return FMOD_ERR_NOTREADY;
    const SoundData& data = Impl(this)->data;
    switch (lengthtype)
    {
        // The multiplication is done in 64 bits, as frames times 1000 passes 32 bits after about
        // 4.29 million frames. 22050 frames at 44100 Hz give 500.
        case FMOD_TIMEUNIT_MS: *length = unsigned(uint64_t(data.frames) * 1000 / uint64_t(data.frequency)); return FMOD_OK;
        case FMOD_TIMEUNIT_PCM: *length = data.frames; return FMOD_OK;
        case FMOD_TIMEUNIT_PCMBYTES:
            *length = unsigned(uint64_t(data.frames) * unsigned(data.channels) * unsigned(BytesPerSample(data.format)));
            return FMOD_OK;
        case FMOD_TIMEUNIT_RAWBYTES: *length = unsigned(data.rawBytes); return FMOD_OK;
        default: return FMOD_ERR_INVALID_PARAM;
    }
}

FMOD_RESULT Sound::getOpenState(int* openstate, unsigned int* percentbuffered, bool* starving)
{
    KIT_CALL(Impl(this)->system, "Sound::getOpenState", openstate, percentbuffered, starving);
    // Blocking opens are whole inside createSound; a non-blocking one is the loader's until it ends.
    const int state = Impl(this)->openState.load(std::memory_order_acquire);
    if (openstate != nullptr)
        *openstate = state;
    // There is no partial progress: the answer is 0 while the state is 1 and 100 in every other
    // state. Unlike the other queries, this call works on a sound that is not ready, which lets a
    // program poll it.
    if (percentbuffered != nullptr)
        *percentbuffered = state == 1 ? 0 : 100;
    if (starving != nullptr)
        *starving = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    KIT_CALL(Impl(this)->system, "Sound::setLoopPoints", loopstart, loopstarttype, loopend, loopendtype);
    SoundImpl* self = Impl(this);
    if (!self->Ready())
        return FMOD_ERR_NOTREADY;
    // The end is the last frame played, so it must lie below the frame count: 999 is the highest
    // for 1000 frames. Start and end may be equal, which loops a single frame.
    if (loopstarttype != FMOD_TIMEUNIT_PCM || loopendtype != FMOD_TIMEUNIT_PCM || loopstart > loopend || loopend >= self->data.frames)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> held(self->system->lock);
    self->loopStart = loopstart;
    self->loopEnd = loopend;
    return FMOD_OK;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    KIT_CALL(Impl(this)->system, "Sound::setUserData", userdata);
    // An atomic store, so neither the system lock nor a finished open is needed.
    Impl(this)->userData.store(userdata);
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    KIT_CALL(Impl(this)->system, "Sound::getUserData", userdata);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData.load();
    return FMOD_OK;
}

// ---- Channel ----

// Every channel call: the slot under the lock, answering for a channel that has ended.
#define KIT_CHANNEL_LOCKED()                                       \
    ChannelImpl* self = Impl(this);                                \
    std::unique_lock<std::mutex> held(self->system->lock);         \
    if (!self->inUse)                                              \
    return FMOD_ERR_INVALID_HANDLE

// Does not use the macro, whose lock would last until the function returns; here the lock must be
// gone before EndChannel runs.
FMOD_RESULT Channel::stop()
{
    KIT_CALL(Impl(this)->system, "Channel::stop");
    ChannelImpl* self = Impl(this);
    {
        std::lock_guard<std::mutex> held(self->system->lock);
        if (!self->inUse)
            return FMOD_ERR_INVALID_HANDLE;
    }
    self->system->EndChannel(self);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    KIT_CALL(Impl(this)->system, "Channel::setPaused", paused);
    KIT_CHANNEL_LOCKED();
    self->parameters.paused = paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    KIT_CALL(Impl(this)->system, "Channel::setVolume", volume);
    // A NaN or infinity is turned away before it can be stored. Finite values are kept as they
    // are, with no clamping.
    if (!Finite(volume))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->parameters.volume = volume;
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    KIT_CALL(Impl(this)->system, "Channel::setFrequency", frequency);
    if (!Finite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    // The sound is null on a channel that plays a DSP unit, so it is tested before its fields are
    // read.
    if (frequency < 0 && self->sound != nullptr && (self->sound->Compressed() || self->sound->stream != nullptr))
        return FMOD_ERR_INVALID_PARAM; // compressed samples and streams play forwards only
    self->parameters.frequency = frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    KIT_CALL(Impl(this)->system, "Channel::getFrequency", frequency);
    if (frequency == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    *frequency = self->parameters.frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    KIT_CALL(Impl(this)->system, "Channel::setPan", pan);
    // The clamp below could not stop a NaN: both of its comparisons would be false and the NaN
    // would be stored.
    if (!Finite(pan))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->parameters.pan = pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan;
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    KIT_CALL(Impl(this)->system, "Channel::setDelay", delaytype, delayhi, delaylo);
    // The type is used as an index into the delays array, so this range check is also its bounds
    // check.
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    // Joins the two halves into one 64-bit clock value, widening the high half before the shift:
    // high 1 and low 5 give 4294967301.
    self->parameters.delays[delaytype] = uint64_t(delayhi) << 32 | delaylo;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMute(bool mute)
{
    KIT_CALL(Impl(this)->system, "Channel::setMute", mute);
    KIT_CHANNEL_LOCKED();
    self->parameters.mute = mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    KIT_CALL(Impl(this)->system, "Channel::setPriority", priority);
    // Both ends are allowed, which makes 257 distinct priorities.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    KIT_CALL(Impl(this)->system, "Channel::setPosition", position, postype);
    KIT_CHANNEL_LOCKED();
    if (self->sound == nullptr) // a unit's channel is read from 0 every block: it has no other position
        return position == 0 ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
    const SoundData& data = self->sound->data;
    uint64_t frame = position;
    // Milliseconds become frames at the sound's own rate, not the channel's current frequency: 500
    // ms at 44100 Hz is frame 22050. Fractions of a frame are dropped.
    if (postype == FMOD_TIMEUNIT_MS)
        frame = uint64_t(double(position) * double(data.frequency) / 1000.0);
    else if (postype != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_INVALID_PARAM;
    // Frames count from 0, so a position equal to the length is already past the end.
    if (frame >= data.frames)
        return FMOD_ERR_INVALID_PARAM;
    // Only records the request; nothing is moved in this call. A second call before the request is
    // picked up replaces the first.
    self->positionRequested = true;
    self->requestedPosition = double(frame);
    return FMOD_OK;
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    KIT_CALL(Impl(this)->system, "Channel::setReverbProperties", properties);
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->reverb = *properties;
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    KIT_CALL(Impl(this)->system, "Channel::getReverbProperties", properties);
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    *properties = self->reverb;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    KIT_CALL(Impl(this)->system, "Channel::setChannelGroup", channelgroup);
    KIT_CHANNEL_LOCKED();
    self->system->WaitForBlock(held);
    // Asked a second time because WaitForBlock is given the lock object and can release it while
    // waiting; the channel may have ended meanwhile.
    if (!self->inUse)
        return FMOD_ERR_INVALID_HANDLE;
    // A null group means the master group, so a channel is never left without one by this call.
    ChannelGroupImpl* group = channelgroup != nullptr ? Impl(channelgroup) : self->system->masterGroup;
    // Staying in the same group returns before the detach, so its existing attachment is left
    // undisturbed.
    if (group == self->group)
        return FMOD_OK;
    self->system->DetachChannel(self);
    self->system->AttachChannel(self, group);
    return FMOD_OK;
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    KIT_CALL(Impl(this)->system, "Channel::setCallback", callback);
    KIT_CHANNEL_LOCKED();
    self->callback = callback;
    return FMOD_OK;
}

namespace
{
bool FiniteVector(const FMOD_VECTOR* v)
{
    // Null counts as valid because set3DAttributes reads it as "leave this one unchanged". A
    // caller that needs a vector has to test for null itself, as set3DConeOrientation does.
    return v == nullptr || (Finite(v->x) && Finite(v->y) && Finite(v->z));
}
} // namespace

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    KIT_CALL(Impl(this)->system, "Channel::set3DAttributes", pos, vel);
    // Both vectors are checked before either is stored, so a bad velocity cannot leave a new
    // position behind.
    if (!FiniteVector(pos) || !FiniteVector(vel))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    if (pos != nullptr)
        self->position3D = *pos;
    if (vel != nullptr)
        self->velocity3D = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    KIT_CALL(Impl(this)->system, "Channel::set3DMinMaxDistance", mindistance, maxdistance);
    if (!Finite(mindistance) || !Finite(maxdistance))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    KIT_CALL(Impl(this)->system, "Channel::set3DConeSettings", insideconeangle, outsideconeangle, outsidevolume);
    if (!Finite(insideconeangle) || !Finite(outsideconeangle) || !Finite(outsidevolume))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->coneInside = insideconeangle;
    self->coneOutside = outsideconeangle;
    self->coneVolume = outsidevolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    KIT_CALL(Impl(this)->system, "Channel::set3DConeOrientation", orientation);
    if (orientation == nullptr || !FiniteVector(orientation))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->coneOrientation = *orientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    KIT_CALL(Impl(this)->system, "Channel::set3DSpread", angle);
    if (!Finite(angle))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    // Limited to a full circle: -10 becomes 0 and 400 becomes 360.
    self->spread = angle < 0.0f ? 0.0f : angle > 360.0f ? 360.0f : angle;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    KIT_CALL(Impl(this)->system, "Channel::set3DPanLevel", level);
    if (!Finite(level))
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->parameters.panLevel = level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
    return FMOD_OK;
}

FMOD_RESULT Channel::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_CALL(Impl(this)->system, "Channel::addDSP", dsp, connection);
    // Units that the system marks as internal cannot be inserted by the program.
    if (dsp == nullptr || Impl(dsp)->Internal())
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    self->system->WaitForBlock(held);
    // The wait above may have let go of the lock, so the channel is checked again before its head
    // is touched.
    if (!self->inUse)
        return FMOD_ERR_INVALID_HANDLE;
    DSPConnectionImpl* made = nullptr;
    self->system->InsertBelowHead(self->head, Impl(dsp), &made);
    // The connection is made either way; a caller that does not want it passes null.
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    KIT_CALL(Impl(this)->system, "Channel::isPlaying", isplaying);
    if (isplaying == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // A channel that has already ended answers FMOD_ERR_INVALID_HANDLE and leaves the output
    // alone; false is reported only for one that is still in use but ending.
    KIT_CHANNEL_LOCKED();
    *isplaying = !self->ending;
    return FMOD_OK;
}

FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    KIT_CALL(Impl(this)->system, "Channel::isVirtual", isvirtual);
    if (isvirtual == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KIT_CHANNEL_LOCKED();
    *isvirtual = self->parameters.isVirtual;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    KIT_CALL(Impl(this)->system, "Channel::setMode", mode);
    KIT_CHANNEL_LOCKED();
    // When both bits are given, looping wins. A mode with neither leaves the setting as it was and
    // still answers FMOD_OK.
    if ((mode & FMOD_LOOP_NORMAL) != 0)
        self->parameters.loop = true;
    else if ((mode & FMOD_LOOP_OFF) != 0)
        self->parameters.loop = false;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    KIT_CALL(Impl(this)->system, "Channel::setUserData", userdata);
    KIT_CHANNEL_LOCKED();
    self->userData.store(userdata);
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    KIT_CALL(Impl(this)->system, "Channel::getUserData", userdata);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Skips the in-use test as well as the lock, so the pointer can still be fetched for a channel
    // that has ended.
    ChannelImpl* self = Impl(this);
    *userdata = self->userData.load(); // also from callbacks, which hold no lock
    return FMOD_OK;
}
} // namespace audiokit
