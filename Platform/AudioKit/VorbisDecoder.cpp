/*
 * Decodes a single Ogg Vorbis stream held in memory to interleaved floats by way of libvorbisfile.
 * The library pulls its bytes through the read, seek and tell callbacks, which share one position
 * over the caller's buffer. Open must succeed before ReadAll, as it checks the stream's limits and
 * sets the channel and frame counts that size the output. The buffer is borrowed, not copied, so
 * it must outlive the decoder's use.
 */
#include "Platform/AudioKit/VorbisDecoder.h"
#include <vorbis/vorbisfile.h>
#include <cstdio>
#include <cstring>
#include <new>

namespace audiokit
{
VorbisDecoder::~VorbisDecoder()
{
    if (m_File != nullptr)
    {
        ov_clear(m_File);
        delete m_File;
    }
}

bool VorbisDecoder::LooksLikeOgg(const uint8_t* bytes, uint64_t size)
{
    return size >= 4 && memcmp(bytes, "OggS", 4) == 0;
}

size_t VorbisDecoder::ReadBytes(void* into, size_t size, size_t count, void* source)
{
    VorbisDecoder* self = static_cast<VorbisDecoder*>(source);
    if (size == 0)
        return 0;
    const uint64_t left = self->m_Size - self->m_Position;
    // Dividing what is left, rather than multiplying count by size, avoids overflow and yields
    // whole items only. With 10 bytes left, size 4 and count 3, two items are copied and the
    // position moves by 8.
    const uint64_t items = uint64_t(count) <= left / size ? uint64_t(count) : left / size;
    memcpy(into, self->m_Bytes + self->m_Position, size_t(items * size));
    self->m_Position += items * size;
    return size_t(items);
}

bool VorbisDecoder::SeekTarget(uint64_t position, uint64_t size, int64_t offset, int whence, uint64_t& target)
{
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(position);
    else if (whence == SEEK_END)
        base = int64_t(size);
    else if (whence != SEEK_SET)
        return false;
    // The target must stay within 0 to size, both included. At position 10 an offset of -11 from
    // there is refused; offset 0 from the end is allowed, and a read there returns 0 items.
    if ((offset < 0 && -offset > base) || (offset > 0 && uint64_t(offset) > size - uint64_t(base)))
        return false;
    target = uint64_t(base + offset);
    return true;
}

int VorbisDecoder::SeekBytes(void* source, int64_t offset, int whence)
{
    VorbisDecoder* self = static_cast<VorbisDecoder*>(source);
    // The position is passed by value and also as the target, which SeekTarget writes only on
    // success, so a refused seek leaves it where it was.
    return SeekTarget(self->m_Position, self->m_Size, offset, whence, self->m_Position) ? 0 : -1;
}

long VorbisDecoder::TellBytes(void* source)
{
    return long(static_cast<VorbisDecoder*>(source)->m_Position);
}

bool VorbisDecoder::Open(const uint8_t* bytes, uint64_t size, char* error, size_t errorSize)
{
    if (m_File != nullptr || !LooksLikeOgg(bytes, size))
    {
        snprintf(error, errorSize, "the bytes hold no Ogg stream");
        return false;
    }
    m_Bytes = bytes;
    m_Size = size;
    m_Position = 0;
    m_File = new (std::nothrow) OggVorbis_File;
    if (m_File == nullptr)
    {
        snprintf(error, errorSize, "no memory for the Vorbis decoder");
        return false;
    }
    // No close callback is given, because the bytes belong to the caller.
    const ov_callbacks callbacks = {ReadBytes, SeekBytes, nullptr, TellBytes};
    const int opened = ov_open_callbacks(this, m_File, nullptr, 0, callbacks);
    if (opened != 0)
    {
        delete m_File; // ov_open_callbacks clears what it made when it fails
        // Cleared so that the destructor doesn't free it again. The refusals further down leave
        // m_File set instead, and the destructor then runs ov_clear on it.
        m_File = nullptr;
        snprintf(error, errorSize, "the Ogg stream does not open as Vorbis (%d)", opened);
        return false;
    }
    const vorbis_info* info = ov_info(m_File, -1);
    // Chained streams may each have their own channel count and rate; one stream lets a single set
    // of fields describe all the output.
    if (info == nullptr || ov_streams(m_File) != 1)
    {
        snprintf(error, errorSize, "the Ogg data holds %ld logical streams; one is read", ov_streams(m_File));
        return false;
    }
    if (info->channels < 1 || info->channels > kMaxChannels)
    {
        snprintf(error, errorSize, "the Vorbis stream names %d channels (1 to %d are read)", info->channels, kMaxChannels);
        return false;
    }
    if (info->rate < long(kMinRate) || info->rate > long(kMaxRate))
    {
        snprintf(error, errorSize, "the Vorbis stream names a rate of %ld Hz (%u to %u are read)", info->rate, kMinRate, kMaxRate);
        return false;
    }
    const ogg_int64_t total = ov_pcm_total(m_File, -1);
    // The limit is on samples over all channels: 1000 stereo frames count as 2000. A negative
    // total is the library's error answer.
    if (total < 0 || uint64_t(total) * uint64_t(info->channels) > kMaxSamples)
    {
        snprintf(error, errorSize, "the Vorbis stream declares no usable length (%lld frames)", (long long)total);
        return false;
    }
    m_Channels = info->channels;
    m_Rate = uint32_t(info->rate);
    m_Frames = uint32_t(total);
    return true;
}

bool VorbisDecoder::ReadAll(float* out, char* error, size_t errorSize)
{
    // Seeking to the start makes each call decode the whole stream, wherever an earlier one
    // stopped.
    if (m_File == nullptr || ov_pcm_seek(m_File, 0) != 0)
    {
        snprintf(error, errorSize, "the Vorbis stream can't be read from its start");
        return false;
    }
    uint64_t got = 0;
    for (;;)
    {
        float** planes = nullptr;
        int section = 0;
        // Returns at most 4096 frames a channel, often fewer; 0 is the end and a negative value an
        // error. The planes belong to the library and hold only until the next call, so they are
        // copied out at once.
        const long read = ov_read_float(m_File, &planes, 4096, &section);
        if (read == 0)
            break;
        if (read < 0 || section != 0)
        {
            snprintf(error, errorSize, "the Vorbis stream is damaged after %llu frames (%ld)", (unsigned long long)got, read);
            return false;
        }
        // Tested before the copy, because out has room for just the declared frames. With 1000
        // declared and 900 read, a block of 200 is refused.
        if (uint64_t(read) > m_Frames - got)
        {
            snprintf(error, errorSize, "the Vorbis stream holds more than the %u frames it declares", m_Frames);
            return false;
        }
        for (long frame = 0; frame < read; ++frame)
            for (int channel = 0; channel < m_Channels; ++channel)
                out[(got + uint64_t(frame)) * uint64_t(m_Channels) + uint64_t(channel)] = planes[channel][frame];
        // Added after the copy, whose index starts from the old count: with 100 stereo frames
        // done, frame 2 of channel 1 lands at (100 + 2) * 2 + 1 = 205.
        got += uint64_t(read);
    }
    // A short stream is refused too, so success means that every float of out was written.
    if (got != m_Frames)
    {
        snprintf(error, errorSize, "the Vorbis stream ends after %llu of the %u frames it declares", (unsigned long long)got, m_Frames);
        return false;
    }
    return true;
}
} // namespace audiokit
