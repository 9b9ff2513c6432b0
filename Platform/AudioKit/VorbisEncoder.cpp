/*
 * Feeds interleaved floats through libvorbis in pieces and gathers the finished Ogg pages in a
 * byte vector. EncodeVorbis sets up the encoder, writes the header packets, then hands over up to
 * 4096 frames at a time; after each hand-over Drain carries finished blocks through bitrate
 * management into the Ogg stream and full pages into the output. A zero-length write ends the
 * audio, and a last flush writes out the page still being filled.
 */
#include "Platform/AudioKit/VorbisEncoder.h"
#include <vorbis/vorbisenc.h>

namespace audiokit
{
namespace
{
void AppendPage(const ogg_page& page, std::vector<uint8_t>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The encoder's state, cleared in reverse order of making whatever happens.
struct EncoderState
{
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Set once dsp, block and stream are initialised; an early return before that clears only info
    // and comment.
    bool analysis = false;

    EncoderState()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~EncoderState()
    {
        if (analysis)
        {
            // The dsp state keeps a pointer to info, so info has to be cleared after it.
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

// Moves every finished packet of the encoder into the stream and every full page into out.
void Drain(EncoderState& state, std::vector<uint8_t>& out)
{
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&state.dsp, &state.block) == 1)
    {
        vorbis_analysis(&state.block, nullptr);
        vorbis_bitrate_addblock(&state.block);
        while (vorbis_bitrate_flushpacket(&state.dsp, &packet) == 1)
        {
            ogg_stream_packetin(&state.stream, &packet);
            // A page comes out only when enough data has gathered; the rest waits in the stream
            // for a later packet or the final flush.
            while (ogg_stream_pageout(&state.stream, &page) != 0)
                AppendPage(page, out);
        }
    }
}
} // namespace

bool EncodeVorbis(const float* samples, uint32_t frames, int channels, int rate, float quality, int serial, std::vector<uint8_t>& out,
                  std::string& error)
{
    out.clear();
    EncoderState state;
    if (channels < 1 || vorbis_encode_init_vbr(&state.info, channels, rate, quality) != 0)
    {
        error = "the Vorbis encoder refuses " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz";
        return false;
    }
    vorbis_analysis_init(&state.dsp, &state.info);
    vorbis_block_init(&state.dsp, &state.block);
    ogg_stream_init(&state.stream, serial);
    state.analysis = true;

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&state.dsp, &state.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&state.stream, &header);
    ogg_stream_packetin(&state.stream, &comments);
    ogg_stream_packetin(&state.stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&state.stream, &page) != 0)
        AppendPage(page, out); // the audio starts on a page of its own

    const uint32_t chunk = 4096;
    for (uint32_t done = 0; done < frames;)
    {
        const uint32_t count = frames - done < chunk ? frames - done : chunk;
        float** planes = vorbis_analysis_buffer(&state.dsp, int(count));
        // The encoder wants one array per channel. In stereo, frame 5 of channel 1 comes from
        // samples[11]; the index is built in 64 bits so long clips don't wrap it.
        for (uint32_t frame = 0; frame < count; ++frame)
            for (int channel = 0; channel < channels; ++channel)
                planes[channel][frame] = samples[(uint64_t(done) + frame) * uint64_t(channels) + uint64_t(channel)];
        vorbis_analysis_wrote(&state.dsp, int(count));
        Drain(state, out);
        done += count;
    }
    // Zero frames mark the end of the stream, which lets the encoder give up the blocks it still
    // holds back.
    vorbis_analysis_wrote(&state.dsp, 0);
    Drain(state, out);
    while (ogg_stream_flush(&state.stream, &page) != 0)
        AppendPage(page, out);
    return true;
}
} // namespace audiokit
