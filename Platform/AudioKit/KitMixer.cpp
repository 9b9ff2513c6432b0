// The mixer: one block at a time on the mixer thread, pulled through the graph from the output
// unit. The operation order is the one AudioKit.h states, so that tests can compute expected
// samples exactly; keep it when changing anything here.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/KitMixKernels.h"
#include "Platform/AudioKit/SoundStream.h"

namespace audiokit
{
namespace
{
constexpr float kQuarterPi = 0.785398163397448309616f;

enum class Layout
{
    MonoToFront,   // the pan law onto the front pair
    StereoToFront, // balance onto the front pair
    Matched,       // channel to channel
    ToMono,        // every source channel into the one output channel
    Truncated,     // the first channels, channel to channel
};

void SnapshotUnit(DSPImpl* unit)
{
    unit->mixActive = unit->active;
    unit->mixBypass = unit->bypass;
    for (DSPConnectionImpl* connection : unit->inputs)
        connection->mixMix = connection->mix;
    if (unit->kind == UnitKind::GroupHead)
        unit->mixGain = unit->group->mute ? 0.0f : unit->group->volume;
}
} // namespace

void SystemImpl::TakeSnapshot()
{
    for (DSPImpl* unit : unitsOutsideSlots)
        SnapshotUnit(unit);
    for (ChannelImpl* channel : channelPool)
    {
        // A free slot keeps its head and source for its next play, detached from its group: the
        // output reaches them only when the program linked the head elsewhere.
        if (channel->head != nullptr && (channel->inUse || !channel->head->outputs.empty()))
        {
            SnapshotUnit(channel->head);
            SnapshotUnit(channel->source);
        }
        if (!channel->inUse)
            continue;
        channel->mix = channel->parameters;
        float pitch = 1.0f;
        for (ChannelGroupImpl* group = channel->group; group != nullptr; group = group->parent)
            pitch *= group->pitch;
        channel->mix.pitch = pitch;
        if (channel->sound != nullptr)
        {
            channel->mix.loopStart = channel->sound->loopStart;
            channel->mix.loopEnd = channel->sound->loopEnd;
        }
        if (channel->positionRequested)
        {
            channel->position = channel->requestedPosition;
            channel->positionRequested = false;
        }
        channel->mixEnded = channel->ending;
        channel->mixPausedByDelay = false;
    }
    mixTargets.clear();
    if (OutputInstance* output = SystemOutputInstance(); output != nullptr && output->initialised)
        mixTargets.push_back(output);
    for (OutputTapImpl* tap : taps)
        if (tap->instance.initialised)
            mixTargets.push_back(&tap->instance);
    mixClock = dspClock;
}

// The positional pan is the x of the unit direction in the listener's space (right = up x
// forward), narrowed by the spread; the rolloff callback's answer is the distance gain.
void SystemImpl::Place3DChannels()
{
    struct Placed
    {
        ChannelImpl* channel;
        float distance;
    };
    KitVector<Placed> placed;
    {
        std::lock_guard<std::mutex> held(lock);
        if (channels3D == 0)
            return;
        const FMOD_VECTOR& f = listenerForward;
        const FMOD_VECTOR& u = listenerUp;
        float rx = u.y * f.z - u.z * f.y, ry = u.z * f.x - u.x * f.z, rz = u.x * f.y - u.y * f.x;
        const float rightLength = std::sqrt(rx * rx + ry * ry + rz * rz);
        if (rightLength > 0.0f)
        {
            rx /= rightLength;
            ry /= rightLength;
            rz /= rightLength;
        }
        for (ChannelImpl* channel : channelPool)
        {
            if (!channel->inUse || channel->sound == nullptr || (channel->sound->mode & FMOD_3D) == 0)
                continue;
            const float dx = channel->position3D.x - listener[0].x, dy = channel->position3D.y - listener[0].y,
                        dz = channel->position3D.z - listener[0].z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            float x = 0.0f;
            if (distance > 0.0f)
                x = (dx / distance) * rx + (dy / distance) * ry + (dz / distance) * rz;
            channel->parameters.pan3D = x * (1.0f - std::min(channel->spread, 180.0f) / 180.0f);
            placed.push_back({channel, distance});
        }
    }
    // The rolloff callback runs without the lock, on this (the main) thread.
    for (Placed& one : placed)
    {
        float attenuation = 1.0f;
        if (rolloffCallback != nullptr)
            attenuation = rolloffCallback(reinterpret_cast<FMOD_CHANNEL*>(static_cast<Channel*>(one.channel)), one.distance);
        if (!Finite(attenuation))
            attenuation = 1.0f;
        std::lock_guard<std::mutex> held(lock);
        const float level = one.channel->parameters.panLevel;
        one.channel->parameters.gain3D = (1.0f - level) + level * attenuation;
    }
}

void SystemImpl::RefreshRankFactors()
{
    for (ChannelGroupImpl* group : groups)
        group->rankFactor = group->mute ? 0.0f : group->volume * group->audibility;
}

float SystemImpl::Audibility(const ChannelImpl* channel) const
{
    const ChannelParameters& p = channel->parameters;
    float audibility = p.mute ? 0.0f : p.volume * p.gain3D;
    for (const ChannelGroupImpl* group = channel->group; group != nullptr; group = group->parent)
        audibility *= group->rankFactor;
    return audibility;
}

namespace
{
// Lower priority numbers first, then the more audible, then the earlier started (of a channel or
// its ranking record).
template<class Ranked>
bool MoreImportant(const Ranked& a, const Ranked& b)
{
    if (a.priority != b.priority)
        return a.priority < b.priority;
    if (a.audibility != b.audibility)
        return a.audibility > b.audibility;
    return a.startedAt < b.startedAt;
}

// Lower numbers first: the priority, then the audibility from the loudest down. A finite
// audibility's bits, the sign folded in, order as its value does (zero of either sign the same).
uint64_t RankKey(int priority, float audibility)
{
    uint32_t bits;
    const float value = audibility + 0.0f; // -0 becomes +0
    memcpy(&bits, &value, sizeof bits);
    const uint32_t descending = bits ^ (uint32_t(int32_t(bits) >> 31) >> 1 | 0x80000000u) ^ 0xFFFFFFFFu;
    return uint64_t(uint32_t(priority) ^ 0x80000000u) << 32 | descending;
}

// A max-heap of count keys (the standard heap's order) takes key in place of its largest.
void ReplaceLargest(uint64_t* heap, size_t count, uint64_t key)
{
    size_t hole = 0;
    for (size_t child = 1; child < count; child = 2 * hole + 1)
    {
        if (child + 1 < count && heap[child + 1] > heap[child])
            ++child;
        if (heap[child] <= key)
            break;
        heap[hole] = heap[child];
        hole = child;
    }
    heap[hole] = key;
}
} // namespace

void SystemImpl::RankVoices()
{
    // The lists live with the system: a ranking allocates nothing once they have grown to the pool.
    RefreshRankFactors();
    KitVector<VoiceRank>& playing = rankScratch;
    if (playing.size() < channelPool.size())
        playing.resize(channelPool.size());
    size_t count = 0;
    for (ChannelImpl* channel : channelPool)
    {
        if (channel->inUse && !channel->ending && !channel->parameters.paused)
            playing[count++] = VoiceRank{RankKey(channel->priority, Audibility(channel)), channel};
        else
            channel->parameters.isVirtual = false;
    }
    // Which channels are the real voices is all the ranking decides, not their order: the key of
    // the last real one (a heap of the real count's lowest keys finds it), then every channel below
    // it is real, every one above virtual, and equal keys take the places left in start order.
    const size_t real = count < size_t(softwareChannels) ? count : size_t(softwareChannels);
    if (real == 0 || real == count)
    {
        for (size_t i = 0; i < count; ++i)
            playing[i].channel->parameters.isVirtual = real == 0;
        return;
    }
    KitVector<uint64_t>& lowest = rankHeap;
    lowest.clear();
    for (size_t i = 0; i < real; ++i)
        lowest.push_back(playing[i].key);
    std::make_heap(lowest.begin(), lowest.end());
    for (size_t i = real; i < count; ++i)
        if (playing[i].key < lowest.front())
            ReplaceLargest(lowest.data(), real, playing[i].key);
    const uint64_t last = lowest.front();
    size_t below = 0, equal = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t key = playing[i].key;
        playing[i].channel->parameters.isVirtual = key > last;
        below += key < last ? 1 : 0;
        if (key == last)
            playing[equal++].channel = playing[i].channel; // gathered at the front: i >= equal
    }
    const size_t places = real - below;
    if (equal > places)
    {
        const auto first = playing.begin();
        std::nth_element(first, first + long(places), first + long(equal),
                         [](const VoiceRank& a, const VoiceRank& b) { return a.channel->startedAt < b.channel->startedAt; });
        for (size_t i = places; i < equal; ++i)
            playing[i].channel->parameters.isVirtual = true;
    }
}

ChannelImpl* SystemImpl::StealCandidate(int priority)
{
    ChannelImpl* victim = nullptr;
    RefreshRankFactors();
    for (ChannelImpl* channel : channelPool)
    {
        if (!channel->inUse || channel->ending || channel->priority <= priority)
            continue;
        channel->audibility = Audibility(channel);
        if (victim == nullptr || MoreImportant(*victim, *channel))
            victim = channel;
    }
    return victim;
}

void SystemImpl::WriteBack()
{
    for (ChannelImpl* channel : channelPool)
    {
        if (!channel->inUse)
            continue;
        channel->reportedPosition = channel->position;
        if (channel->mixEnded && !channel->ending)
        {
            channel->ending = true;
            endsDue = true;
        }
        if (channel->mixPausedByDelay)
        {
            channel->parameters.paused = true;
            channel->parameters.delays[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = 0;
        }
    }
}

const float* SystemImpl::MixBlock(float* copyTo)
{
    {
        std::lock_guard<std::mutex> held(lock);
        TakeSnapshot();
        blockInProgress = true;
        ++blockSerial;
    }
    // Callbacks run without the lock: they may ask for their user data and the like.
    const float* block = Process(outputUnit);
    const int channels = OutputChannels();
    for (OutputInstance* target : mixTargets)
        if (target->description->block != nullptr)
            target->description->block(&target->state, block, blockLength, channels, mixClock);
    if (copyTo != nullptr)
        memcpy(copyTo, block, sizeof(float) * blockLength * unsigned(channels));
    {
        std::lock_guard<std::mutex> held(lock);
        WriteBack();
        dspClock += blockLength;
        blockInProgress = false;
    }
    blockDone.notify_all();
    return block;
}

namespace
{
// A unit that outputs silence whatever happens: a pass-through mixer unit with nothing to pass
// (the global reverb unit until the program moves it).
bool Silent(const DSPImpl* unit)
{
    return unit->kind == UnitKind::Mixer && unit->inputs.empty();
}

// The one input a summing unit has to add (the others silent), when it comes at full mix and is
// not a channel that SumInputs renders straight into the sum: the unit's output is that input's.
// Adding it onto zero would give the same values (a negative zero comes out positive there).
DSPImpl* SoleInput(const DSPImpl* unit)
{
    DSPImpl* sole = nullptr;
    for (const DSPConnectionImpl* connection : unit->inputs)
    {
        if (Silent(connection->input))
            continue;
        if (sole != nullptr || connection->mixMix != 1.0f || connection->input->kind == UnitKind::ChannelHead)
            return nullptr;
        sole = connection->input;
    }
    return sole;
}
} // namespace

const float* SystemImpl::Process(DSPImpl* unit)
{
    if (unit->processedBlock == blockSerial)
        return unit->result != nullptr ? unit->result : unit->buffer.data;
    unit->processedBlock = blockSerial;
    unit->result = Output(unit);
    return unit->result;
}

const float* SystemImpl::Output(DSPImpl* unit)
{
    float* out = unit->buffer.data;
    const size_t count = size_t(blockLength) * size_t(OutputChannels());
    if (!unit->mixActive)
    {
        memset(out, 0, count * sizeof(float));
        return out;
    }
    switch (unit->kind)
    {
        case UnitKind::ChannelSource: RenderChannel(unit->channel, out, false, 1.0f); break;
        case UnitKind::Custom:
            if (unit->mixBypass || unit->description.read == nullptr)
                SumInputs(unit, out);
            else
            {
                float* in = unit->inBuffer.data;
                SumInputs(unit, in);
                const int channels = OutputChannels();
                unit->description.read(&unit->state, in, out, blockLength, channels, channels);
            }
            break;
        case UnitKind::GroupHead:
            if (unit->mixGain == 1.0f)
                if (DSPImpl* sole = SoleInput(unit))
                    return Process(sole); // x 1 changes nothing
            SumInputs(unit, out);
            ScaleBlock(out, unit->mixGain, count);
            break;
        default:
        {
            const bool tail = unit->stopTailPending && unit->stopTailBlock == blockSerial;
            unit->stopTailPending = false; // a tail whose block passed the unit by is dropped, never heard late
            if (!tail)
                if (DSPImpl* sole = SoleInput(unit))
                    return Process(sole);
            SumInputs(unit, out);
            if (tail)
                AddScaledBlock(out, unit->stopTail.data, 1.0f, count);
            break;
        }
    }
    return out;
}

// A sounding channel cut at a stop would step from its last sample to silence: a click. It goes
// on instead for a few milliseconds into a linear fade: its render of the next block, as the mixer
// would have made it, faded and handed to the next block of its group's mix. Only a channel whose
// chain is the plain one (its source straight into its head, the head into its group) has a tail
// equal to what the chain would have passed; sounds whose frames come from the program's callbacks
// (user sounds, units as sources) are never read outside the mixer thread, so they keep the cut.
void SystemImpl::KeepStopTail(ChannelImpl* channel)
{
    const ChannelParameters& p = channel->mix;
    if (!initialised || channel->mixEnded || p.paused || p.isVirtual || p.mute || channel->generator != nullptr || channel->sound == nullptr ||
        (channel->sound->mode & FMOD_OPENUSER) != 0)
        return;
    DSPImpl* head = channel->head;
    DSPImpl* source = channel->source;
    if (head == nullptr || source == nullptr || head->inputs.size() != 1 || head->inputs.front()->input != source || head->outputs.size() != 1 ||
        !head->mixActive || !source->mixActive)
        return;
    DSPConnectionImpl* feed = head->outputs.front();
    DSPImpl* group = feed->output;
    if (group == nullptr || group->kind != UnitKind::GroupMix)
        return;
    const size_t count = size_t(blockLength) * size_t(OutputChannels());
    if (!stopScratch.Resize(count) || !group->stopTail.Resize(count))
        return; // out of DSP memory: the channel is cut as it was
    const uint64_t lastBlockStart = mixClock;
    mixClock = dspClock; // the next block's frames, where the channel would have gone on
    RenderChannel(channel, stopScratch.data, false, feed->mixMix * head->inputs.front()->mixMix);
    mixClock = lastBlockStart;
    PrepareStopTail(group, count);
    const unsigned channels = unsigned(OutputChannels());
    const unsigned fade = std::min(blockLength, kStopFadeFrames);
    for (unsigned k = 0; k < fade; ++k)
    {
        const float gain = float(fade - k) / float(fade + 1);
        for (unsigned c = 0; c < channels; ++c)
            group->stopTail.data[size_t(k) * channels + c] += stopScratch.data[size_t(k) * channels + c] * gain;
    }
}

void SystemImpl::MoveStopTail(DSPImpl* from, DSPImpl* to, float gain)
{
    if (!from->stopTailPending || from->stopTailBlock != blockSerial + 1)
        return;
    const size_t count = size_t(blockLength) * size_t(OutputChannels());
    if (from->stopTail.count != count || !to->stopTail.Resize(count))
        return;
    PrepareStopTail(to, count);
    AddScaledBlock(to->stopTail.data, from->stopTail.data, gain, count);
    from->stopTailPending = false;
}

// The unit's fade buffer, holding the fades for the next block only: an older one is cleared.
void SystemImpl::PrepareStopTail(DSPImpl* unit, size_t count)
{
    const uint64_t next = blockSerial + 1;
    if (!unit->stopTailPending || unit->stopTailBlock != next)
        memset(unit->stopTail.data, 0, count * sizeof(float));
    unit->stopTailPending = true;
    unit->stopTailBlock = next;
}

void SystemImpl::SumInputs(DSPImpl* unit, float* into)
{
    const size_t count = size_t(blockLength) * size_t(OutputChannels());
    memset(into, 0, count * sizeof(float));
    for (DSPConnectionImpl* connection : unit->inputs)
    {
        DSPImpl* input = connection->input;
        if (Silent(input))
            continue; // adds zeros
        // A channel with nothing between its source and its head is rendered straight into the
        // sum: the same operations in the same order as through the two units' buffers.
        if (input->kind == UnitKind::ChannelHead && input->processedBlock != blockSerial && input->mixActive && input->outputs.size() == 1 &&
            input->inputs.size() == 1)
        {
            DSPConnectionImpl* feed = input->inputs.front();
            DSPImpl* source = feed->input;
            if (source->kind == UnitKind::ChannelSource && source->mixActive && source->outputs.size() == 1 && feed->mixMix == 1.0f)
            {
                input->processedBlock = source->processedBlock = blockSerial;
                RenderChannel(input->channel, into, true, connection->mixMix);
                continue;
            }
        }
        AddScaledBlock(into, Process(input), connection->mixMix, count);
    }
}

void SystemImpl::RenderChannel(ChannelImpl* channel, float* into, bool accumulate, float mix)
{
    const int outChannels = OutputChannels();
    const unsigned frames = blockLength;
    if (!accumulate)
        memset(into, 0, size_t(frames) * size_t(outChannels) * sizeof(float));
    ChannelParameters& p = channel->mix;
    if (channel->mixEnded || p.paused)
        return;
    SoundData generatedData;
    if (channel->generator != nullptr)
    {
        // A unit as the source: one block in its own channel count, read from position 0 at
        // the mixer rate (each frame a whole step: the value is the unit's own).
        DSPImpl* unit = channel->generator;
        const int channels = unit->description.channels > 0 ? unit->description.channels : outChannels;
        float* silence = channel->generated.data;
        float* block = silence + size_t(frames) * 8;
        memset(silence, 0, sizeof(float) * frames * unsigned(channels));
        memset(block, 0, sizeof(float) * frames * unsigned(channels));
        if (unit->mixActive)
            unit->description.read(&unit->state, silence, block, frames, channels, channels);
        generatedData.samples = block;
        generatedData.frames = frames;
        generatedData.channels = channels;
        generatedData.frequency = float(sampleRate);
        channel->position = 0;
        p.frequency = float(sampleRate);
        p.pitch = 1.0f;
        p.loop = false;
    }
    // A stream's frames are the window of the play read ahead of the position (loops unrolled, so
    // the render below sees a one-shot); positions are the window's while rendering.
    SoundData streamData;
    int64_t origin = 0; // the frame of the source's sample 0 (a stream's window starts later)
    SoundStream* stream = channel->generator != nullptr ? nullptr : channel->decoder != nullptr ? channel->decoder : channel->sound->stream;
    if (stream != nullptr)
    {
        const double span = std::fabs(double(p.frequency) * double(p.pitch) / double(sampleRate)) * double(frames);
        uint64_t first = 0;
        if (!stream->Window(channel->startedAt, channel->position, span, p.loop, p.loopStart, p.loopEnd, streamData, first))
        {
            channel->mixEnded = true; // the file or the user's callback failed
            return;
        }
        origin = int64_t(first);
        p.loop = false;
    }
    const SoundData& data = channel->generator != nullptr ? generatedData : stream != nullptr ? streamData : channel->sound->data;
    if (data.frames == 0)
    {
        channel->mixEnded = true;
        return;
    }

    // The frames of this block the channel plays: after its start delay, before its end or pause.
    const uint64_t blockStart = mixClock;
    const auto frameOf = [&](uint64_t clock) -> unsigned {
        return clock <= blockStart ? 0u : clock - blockStart >= frames ? frames : unsigned(clock - blockStart);
    };
    unsigned first = 0;
    if (p.delays[FMOD_DELAYTYPE_DSPCLOCK_START] != 0)
        first = frameOf(p.delays[FMOD_DELAYTYPE_DSPCLOCK_START]);
    const unsigned endAt = p.delays[FMOD_DELAYTYPE_DSPCLOCK_END] != 0 ? frameOf(p.delays[FMOD_DELAYTYPE_DSPCLOCK_END]) : frames;
    const unsigned pauseAt = p.delays[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] != 0 ? frameOf(p.delays[FMOD_DELAYTYPE_DSPCLOCK_PAUSE]) : frames;
    const bool endsHere = p.delays[FMOD_DELAYTYPE_DSPCLOCK_END] != 0 && endAt < frames && endAt <= pauseAt;
    const bool pausesHere = !endsHere && p.delays[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] != 0 && pauseAt < frames;
    const unsigned last = std::min(endAt, pauseAt);

    const int sourceChannels = data.channels;
    const float level = p.panLevel;
    const float pan = (1.0f - level) * p.pan + level * p.pan3D;
    Layout layout;
    float gainLeft = 1.0f, gainRight = 1.0f;
    if (outChannels == 1)
        layout = Layout::ToMono;
    else if (sourceChannels == 1)
    {
        layout = Layout::MonoToFront;
        const float angle = (pan + 1.0f) * kQuarterPi;
        gainLeft = std::cos(angle);
        gainRight = std::sin(angle);
    }
    else if (sourceChannels == outChannels && pan == 0.0f)
        layout = Layout::Matched;
    else if (sourceChannels == 2)
    {
        layout = Layout::StereoToFront;
        gainLeft = std::min(1.0f, 1.0f - pan);
        gainRight = std::min(1.0f, 1.0f + pan);
    }
    else
        layout = Layout::Truncated;
    const float monoShare = 1.0f / float(sourceChannels);

    const float volume = p.mute ? 0.0f : p.volume * p.gain3D;
    const bool ramp = channel->mixedBefore && (channel->mixedVolume != volume || channel->mixedLeft != gainLeft || channel->mixedRight != gainRight);
    const float fromVolume = channel->mixedVolume, fromLeft = channel->mixedLeft, fromRight = channel->mixedRight;
    const double step = double(p.frequency) * double(p.pitch) / double(sampleRate);
    const bool loop = p.loop;
    const uint32_t loopEnd = std::min(p.loopEnd, data.frames - 1);
    const uint32_t loopStart = std::min(p.loopStart, loopEnd);
    const double loopLength = double(loopEnd) + 1.0 - double(loopStart);
    const float* samples = data.samples;
    double position = channel->position;
    bool ranOut = false;

    // Frames whose next sample is the one after it, with no wrap or end in reach, take a loop
    // without the boundary checks: the same operations in the same order as the general frame.
    const double end = double(origin) + double(data.frames); // positions stay the play's own: the same roundings
    const double plainLimit = loop ? double(loopEnd) : end - 1.0;
    const bool tight = !ramp && step > 0 && (layout == Layout::MonoToFront || layout == Layout::StereoToFront);
    // A looping position wraps into its region; false once a one-shot has run past its end.
    const auto KeepInRange = [&]() {
        if (!loop)
            return position < end && position >= 0;
        if (position >= double(loopEnd) + 1.0 || (step < 0 && position < double(loopStart)))
            position = double(loopStart) + (position - double(loopStart) - std::floor((position - double(loopStart)) / loopLength) * loopLength);
        return true;
    };
    unsigned k = first;
    if (p.isVirtual)
    {
        // Not heard: the position moves as if it were, wraps and end included.
        for (; k < last; ++k)
        {
            if (!KeepInRange())
            {
                ranOut = true;
                break;
            }
            position += step;
        }
        k = last;
    }
    while (k < last)
    {
        if (tight && layout == Layout::MonoToFront)
            k += ResampleMonoToFront(samples, origin, position, step, plainLimit, last - k, MonoToStereoGains{volume, gainLeft, gainRight, mix},
                                     into + size_t(k) * size_t(outChannels), unsigned(outChannels));
        else if (tight)
            for (; k < last && position >= 0 && position < plainLimit; ++k)
            {
                const int64_t i = int64_t(position); // never negative here; the signed conversion is the quick one
                const float f = float(position - double(i));
                const float* s0 = samples + 2 * (i - origin);
                const float l = (s0[0] + (s0[2] - s0[0]) * f) * volume;
                const float r = (s0[1] + (s0[3] - s0[1]) * f) * volume;
                float* o = into + size_t(k) * size_t(outChannels);
                o[0] += (l * gainLeft) * mix;
                o[1] += (r * gainRight) * mix;
                position += step;
            }
        if (k >= last)
            break;
        // The general frame: wraps, the sound's end, the last sample of a loop.
        if (!KeepInRange())
        {
            ranOut = true;
            break;
        }
        const int64_t i = int64_t(position); // never negative here; the signed conversion is the quick one
        const float f = float(position - double(i));
        uint64_t at = uint64_t(i - origin);
        uint64_t j = at + 1;
        if (loop && at >= loopEnd)
            j = loopStart;
        else if (j >= data.frames)
            j = at;
        const float* s0 = samples + at * uint64_t(sourceChannels);
        const float* s1 = samples + j * uint64_t(sourceChannels);
        float* o = into + size_t(k) * size_t(outChannels);
        float frameVolume = volume, frameLeft = gainLeft, frameRight = gainRight;
        if (ramp)
        {
            const float t = float(k + 1) / float(frames);
            frameVolume = fromVolume + (volume - fromVolume) * t;
            frameLeft = fromLeft + (gainLeft - fromLeft) * t;
            frameRight = fromRight + (gainRight - fromRight) * t;
        }
        switch (layout)
        {
            case Layout::MonoToFront:
            {
                const float v = (s0[0] + (s1[0] - s0[0]) * f) * frameVolume;
                o[0] += (v * frameLeft) * mix;
                o[1] += (v * frameRight) * mix;
                break;
            }
            case Layout::StereoToFront:
            {
                const float l = (s0[0] + (s1[0] - s0[0]) * f) * frameVolume;
                const float r = (s0[1] + (s1[1] - s0[1]) * f) * frameVolume;
                o[0] += (l * frameLeft) * mix;
                o[1] += (r * frameRight) * mix;
                break;
            }
            case Layout::Matched:
                for (int c = 0; c < sourceChannels; ++c)
                    o[c] += ((s0[c] + (s1[c] - s0[c]) * f) * frameVolume) * mix;
                break;
            case Layout::ToMono:
                for (int c = 0; c < sourceChannels; ++c)
                    o[0] += (((s0[c] + (s1[c] - s0[c]) * f) * frameVolume) * monoShare) * mix;
                break;
            case Layout::Truncated:
                for (int c = 0; c < sourceChannels && c < outChannels; ++c)
                    o[c] += ((s0[c] + (s1[c] - s0[c]) * f) * frameVolume) * mix;
                break;
        }
        position += step;
        ++k;
    }
    if (!ranOut && !loop && (position >= end || position < 0) && last > first)
        ranOut = true; // the sound's last frame went out in this block
    if (channel->generator != nullptr)
        ranOut = false; // a unit plays until it is stopped
    channel->position = position;
    channel->mixedBefore = !p.isVirtual && k > first;
    channel->mixedVolume = volume;
    channel->mixedLeft = gainLeft;
    channel->mixedRight = gainRight;
    if (ranOut || endsHere)
        channel->mixEnded = true;
    if (pausesHere)
    {
        channel->mixPausedByDelay = true;
        p.paused = true;
    }
}
} // namespace audiokit
