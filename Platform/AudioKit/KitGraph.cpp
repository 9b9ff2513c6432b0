// The kit's graph: units and their connections, groups with their head and mix units, channels
// hung into groups, and the DSP unit calls. Every change runs under the state lock after the block
// in progress, so the mixer never sees a link change under it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Platform/AudioKit/KitCallText.h"
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/SoundStream.h"

namespace audiokit
{
namespace
{
// Removes every entry equal to the value and keeps the order of the others, which matters for
// inputs, where the position has a meaning. A value that is not there changes nothing.
template<class T>
void EraseValue(KitVector<T>& values, T value)
{
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}
} // namespace

// The unit comes back registered but unlinked. On failure the answer is null and nothing has been
// registered, so the caller has nothing to undo.
DSPImpl* SystemImpl::NewUnit(UnitKind kind)
{
    DSPImpl* unit = KitNew<DSPImpl>();
    if (unit == nullptr)
        return nullptr;
    unit->system = this;
    unit->kind = kind;
    // Cast to the DSP base first: the handle must be the address of the DSP part, and a direct
    // reinterpret_cast from DSPImpl would skip any base offset.
    unit->state.instance = reinterpret_cast<FMOD_DSP*>(static_cast<DSP*>(unit));
    // Before the system is initialised the unit gets no buffers here.
    if (initialised && !SizeBuffers(unit))
    {
        KitDelete(unit);
        return nullptr;
    }
    units.push_back(unit);
    // Units of a channel's own pair are listed in units alone; every other kind is in both lists,
    // so freeing a unit must clear both.
    if (kind != UnitKind::ChannelHead && kind != UnitKind::ChannelSource)
        unitsOutsideSlots.push_back(unit);
    return unit;
}

// One float per channel and sample: a block of 1024 at 2 channels needs 2048. A Custom unit needs
// a second buffer of the same size for its input. False can leave the first buffer already
// resized.
bool SystemImpl::SizeBuffers(DSPImpl* unit)
{
    const size_t floats = size_t(blockLength) * size_t(OutputChannels());
    if (!unit->buffer.Resize(floats))
        return false;
    return unit->kind != UnitKind::Custom || unit->inBuffer.Resize(floats);
}

void SystemImpl::FreeUnit(DSPImpl* unit)
{
    // Links go first, while both ends still exist, so no neighbour keeps a connection to freed
    // memory. The unit's release callback is not called here; DSP::release does that for the
    // program's units.
    DisconnectAll(unit, true, true);
    EraseValue(units, unit);
    EraseValue(unitsOutsideSlots, unit);
    KitFree(unit->description.paramdesc, FMOD_MEMORY_GENERAL, "parameters");
    KitDelete(unit);
}

// A connection stands in two lists: its output's inputs, at the given place, and its input's
// outputs, at the end. With inputs A and B, place 1 gives A, new, B; a place at or past the end
// appends. Null means that no memory was left and neither list has changed. Cycles and duplicate
// links are not checked here.
DSPConnectionImpl* SystemImpl::Connect(DSPImpl* input, DSPImpl* output, size_t at)
{
    DSPConnectionImpl* connection = KitNew<DSPConnectionImpl>();
    if (connection == nullptr)
        return nullptr;
    connection->input = input;
    connection->output = output;
    if (at >= output->inputs.size())
        output->inputs.push_back(connection);
    else
        output->inputs.insert(output->inputs.begin() + long(at), connection);
    input->outputs.push_back(connection);
    return connection;
}

// Takes the connection out of both lists and frees it, so a DSPConnection pointer the program got
// for it is dead afterwards.
void SystemImpl::Disconnect(DSPConnectionImpl* connection)
{
    EraseValue(connection->output->inputs, connection);
    EraseValue(connection->input->outputs, connection);
    KitDelete(connection);
}

void SystemImpl::DisconnectAll(DSPImpl* unit, bool inputs, bool outputs)
{
    // Disconnect shrinks the very list being emptied, so the loop asks for the last entry anew
    // each time instead of iterating.
    while (inputs && !unit->inputs.empty())
        Disconnect(unit->inputs.back());
    while (outputs && !unit->outputs.empty())
        Disconnect(unit->outputs.back());
}

// Walks down the inputs, depth first; a unit reaches itself. The recursion ends only because the
// links form no cycle, which addInput keeps true by asking here before it connects.
bool SystemImpl::Reaches(DSPImpl* from, DSPImpl* target) const
{
    if (from == target)
        return true;
    for (DSPConnectionImpl* connection : from->inputs)
        if (Reaches(connection->input, target))
            return true;
    return false;
}

// Each output takes, at the unit's place among its inputs, the unit's own inputs.
void SystemImpl::RemoveUnit(DSPImpl* unit)
{
    // Noted before relinking, with the mix of each link. If the unit has inputs P and Q and sits
    // between X and Y among an output's inputs, that output ends with X, P, Q, Y.
    KitVector<std::pair<DSPImpl*, float> > below;
    for (DSPConnectionImpl* input : unit->inputs)
        below.push_back({input->input, input->mix});
    while (!unit->outputs.empty())
    {
        DSPConnectionImpl* output = unit->outputs.front();
        DSPImpl* above = output->output;
        // The place is looked up by connection, not by unit, and before Disconnect takes it away;
        // the replacements then start at that same index.
        size_t at = size_t(std::find(above->inputs.begin(), above->inputs.end(), output) - above->inputs.begin());
        Disconnect(output);
        for (const auto& [input, mix] : below)
            if (DSPConnectionImpl* made = Connect(input, above, at++))
                made->mix = mix;
    }
    // The unit's own input links were kept until now; with them gone it stands alone but is still
    // alive and registered.
    DisconnectAll(unit, true, false);
}

// A group is a pair of units: channels and child groups feed mixUnit, mixUnit feeds head, and head
// feeds the parent's mixUnit. Units the program adds go between the two. The new group has no
// parent yet; AttachGroup hangs it in.
ChannelGroupImpl* SystemImpl::NewGroup(const char* name, bool master)
{
    ChannelGroupImpl* group = KitNew<ChannelGroupImpl>();
    if (group == nullptr)
        return nullptr;
    group->system = this;
    group->master = master;
    // The copy includes the terminating zero, so the stored name can be used as a C string. The
    // name must not be null.
    group->name.assign(name, name + strlen(name) + 1);
    group->head = NewUnit(UnitKind::GroupHead);
    group->mixUnit = NewUnit(UnitKind::GroupMix);
    // Any of the three steps may fail. FreeUnit also drops a unit's links, so whichever units
    // exist can be freed in this order.
    if (group->head == nullptr || group->mixUnit == nullptr || Connect(group->mixUnit, group->head) == nullptr)
    {
        if (group->head != nullptr)
            FreeUnit(group->head);
        if (group->mixUnit != nullptr)
            FreeUnit(group->mixUnit);
        KitDelete(group);
        return nullptr;
    }
    snprintf(group->head->description.name, sizeof(group->head->description.name), "ChannelGroup head");
    snprintf(group->mixUnit->description.name, sizeof(group->mixUnit->description.name), "ChannelGroup mix");
    group->head->group = group->mixUnit->group = group;
    groups.push_back(group);
    return group;
}

// A new unit goes directly below the head: between the head and what fed it.
void SystemImpl::InsertBelowHead(DSPImpl* head, DSPImpl* dsp, DSPConnectionImpl** connection)
{
    // Done before the head's first input is read: otherwise that input could be dsp itself, and it
    // would be linked below itself.
    DisconnectAll(dsp, true, true);
    DSPImpl* below = head->inputs.empty() ? nullptr : head->inputs.front()->input;
    // The old link's mix moves to the link below the new unit. RemoveUnit carries over the mix of
    // a unit's input links, so taking the unit out again restores it.
    float mix = head->inputs.empty() ? 1.0f : head->inputs.front()->mix;
    if (below != nullptr)
        Disconnect(head->inputs.front());
    // Place 0 keeps the chain on the head's first input, where the other walks look for it. Adding
    // A and then B above a mix unit gives head, B, A, mix: the newest is nearest the head.
    DSPConnectionImpl* made = Connect(dsp, head, 0);
    if (below != nullptr)
        Connect(below, dsp)->mix = mix;
    if (connection != nullptr)
        *connection = made;
}

// The channel must be detached already: an earlier group's list and link are not cleared here. The
// group's channel list and the link into its mix unit are made together and must stay in step.
void SystemImpl::AttachChannel(ChannelImpl* channel, ChannelGroupImpl* group)
{
    channel->group = group;
    group->channels.push_back(channel);
    Connect(channel->head, group->mixUnit);
}

void SystemImpl::DetachChannel(ChannelImpl* channel)
{
    if (channel->group == nullptr)
        return;
    EraseValue(channel->group->channels, channel);
    // All outputs of the channel's head are cut, including any the program made with addInput.
    // DetachGroup is narrower and cuts only the links to the parent's mix unit.
    while (!channel->head->outputs.empty())
        Disconnect(channel->head->outputs.back());
    channel->group = nullptr;
}

void SystemImpl::AttachGroup(ChannelGroupImpl* child, ChannelGroupImpl* parent)
{
    child->parent = parent;
    parent->children.push_back(child);
    Connect(child->head, parent->mixUnit);
}

void SystemImpl::DetachGroup(ChannelGroupImpl* child)
{
    if (child->parent == nullptr)
        return;
    EraseValue(child->parent->children, child);
    // Runs from the last index down, because Disconnect erases the entry at i: with three outputs
    // it visits 2, 1, 0, and no erased entry shifts one still to be visited.
    for (size_t i = child->head->outputs.size(); i-- > 0;)
        if (child->head->outputs[i]->output == child->parent->mixUnit)
            Disconnect(child->head->outputs[i]);
    child->parent = nullptr;
}

// The end callback first (it may still ask the channel for its user data), then the slot is free.
void SystemImpl::EndChannel(ChannelImpl* channel)
{
    // The end has two locked steps with the callback between them. The callback must run unlocked,
    // since calls it makes into the kit take the same mutex, which is not recursive.
    FMOD_CHANNEL_CALLBACK callback;
    {
        std::unique_lock<std::mutex> held(lock);
        WaitForBlock(held);
        // Ending a channel that has already ended does nothing, so callers need not check first.
        if (!channel->inUse)
            return;
        if (!channel->ending)
            KeepStopTail(channel); // a stop, not the mixer's own end of the sound
        channel->ending = true;
        callback = channel->callback;
        channel->callback = nullptr; // one end, one callback, even if the callback stops it again
    }
    if (callback != nullptr)
        callback(reinterpret_cast<FMOD_CHANNEL*>(static_cast<Channel*>(channel)), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    std::unique_lock<std::mutex> held(lock);
    WaitForBlock(held);
    // Asked again because the callback may have stopped the channel itself; that inner call has
    // then freed it already.
    if (channel->inUse)
        FreeChannelLocked(channel);
}

// The caller holds the lock and has waited for the block. The channel goes back to its idle shape:
// no group, its source directly below its head, and no sound, generator or decoder.
void SystemImpl::FreeChannelLocked(ChannelImpl* channel)
{
    DetachChannel(channel);
    // The channel's own units leave the chain; units the program added stay alive, unlinked.
    while (!channel->head->inputs.empty() && channel->head->inputs.front()->input != channel->source)
    {
        // Takes off the topmost added unit and links what was below it to the head. From head, A,
        // B, source, the first pass leaves head, B, source and the second head, source, which ends
        // the loop. An added unit with no input ends it early.
        DSPImpl* added = channel->head->inputs.front()->input;
        DSPImpl* below = added->inputs.empty() ? nullptr : added->inputs.front()->input;
        DisconnectAll(added, true, true);
        if (below != nullptr)
            Connect(below, channel->head, 0);
        else
            break;
    }
    // Reached with no inputs when the chain was broken above the source; the direct link is made
    // again for the slot's next use.
    if (channel->head->inputs.empty())
        Connect(channel->source, channel->head);
    channel->inUse = false;
    channel->ending = false;
    KitDelete(channel->decoder); // no block is being mixed: the caller waited for it
    channel->decoder = nullptr;
    // Must come before sound is cleared, since the 3D count is kept by the sound's mode.
    if (channel->sound != nullptr && (channel->sound->mode & FMOD_3D) != 0)
        --channels3D;
    channel->sound = nullptr;
    channel->generator = nullptr;
    // The serial grows with each freed channel, so a smaller freedAt means a slot that has been
    // free for longer.
    channel->freedAt = ++freeSerial;
}

// ---- DSP ----

FMOD_RESULT DSP::release()
{
    KIT_CALL(Impl(this)->system, "DSP::release");
    DSPImpl* self = Impl(this);
    SystemImpl* system = self->system;
    if (self->Internal())
        return FMOD_ERR_INVALID_PARAM;
    // Collected under the lock but ended after it is dropped, because EndChannel locks the same
    // mutex itself and would deadlock.
    KitVector<ChannelImpl*> playing;
    {
        std::lock_guard<std::mutex> held(system->lock);
        for (ChannelImpl* channel : system->channelPool)
            if (channel->inUse && channel->generator == self)
                playing.push_back(channel);
    }
    for (ChannelImpl* channel : playing)
        system->EndChannel(channel); // a channel it feeds ends first, with its callback
    {
        std::unique_lock<std::mutex> held(system->lock);
        system->WaitForBlock(held);
        system->RemoveUnit(self); // a chain it sat in goes on without it
        EraseValue(system->units, self);
        EraseValue(system->unitsOutsideSlots, self);
    }
    // No block can reach the unit now: its release callback is the last one it gets.
    if (self->description.release != nullptr)
        self->description.release(&self->state);
    // Freed only after the callback, which still gets the unit whole. FreeUnit would not do here:
    // it deletes the unit before the callback could run.
    KitFree(self->description.paramdesc, FMOD_MEMORY_GENERAL, "parameters");
    KitDelete(self);
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    KIT_CALL(Impl(this)->system, "DSP::getSystemObject", system);
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

// Adds target after the inputs this unit already has. The cycle test and the link are made under
// one hold of the lock, so no other call can change the graph between them.
FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    KIT_CALL(Impl(this)->system, "DSP::addInput", target, connection);
    DSPImpl* self = Impl(this);
    if (target == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* system = self->system;
    std::unique_lock<std::mutex> held(system->lock);
    system->WaitForBlock(held);
    // If B already takes A as input, A.addInput(B) is refused: the walk from B comes to A. A unit
    // given itself is refused the same way.
    if (system->Reaches(Impl(target), self))
        return FMOD_ERR_INVALID_PARAM; // the unit would feed itself
    DSPConnectionImpl* made = system->Connect(Impl(target), self);
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

// Only cuts: what was above and below the unit is not joined up, unlike in remove.
FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    KIT_CALL(Impl(this)->system, "DSP::disconnectAll", inputs, outputs);
    DSPImpl* self = Impl(this);
    std::unique_lock<std::mutex> held(self->system->lock);
    self->system->WaitForBlock(held);
    self->system->DisconnectAll(self, inputs, outputs);
    return FMOD_OK;
}

// The unit leaves its chain and its neighbours are joined, but it stays alive and can be added
// again; release is what ends it.
FMOD_RESULT DSP::remove()
{
    KIT_CALL(Impl(this)->system, "DSP::remove");
    DSPImpl* self = Impl(this);
    SystemImpl* system = self->system;
    if (self->Internal())
        return FMOD_ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> held(system->lock);
    system->WaitForBlock(held);
    system->RemoveUnit(self);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    KIT_CALL(Impl(this)->system, "DSP::getNumInputs", numinputs);
    if (numinputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* self = Impl(this);
    // Reading needs the lock alone. The wait for the block is for calls that change links.
    std::lock_guard<std::mutex> held(self->system->lock);
    *numinputs = int(self->inputs.size());
    return FMOD_OK;
}

// Either pointer may be null when only the other is wanted, and a bad index writes nothing.
// Indexes shift when an earlier input is cut.
FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    KIT_CALL(Impl(this)->system, "DSP::getInput", index, input, inputconnection);
    DSPImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    if (index < 0 || size_t(index) >= self->inputs.size())
        return FMOD_ERR_INVALID_PARAM;
    if (input != nullptr)
        *input = self->inputs[size_t(index)]->input;
    if (inputconnection != nullptr)
        *inputconnection = self->inputs[size_t(index)];
    return FMOD_OK;
}

// Outputs stand in the order they were connected, since Connect appends to this list.
FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    KIT_CALL(Impl(this)->system, "DSP::getOutput", index, output, outputconnection);
    DSPImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    if (index < 0 || size_t(index) >= self->outputs.size())
        return FMOD_ERR_INVALID_PARAM;
    if (output != nullptr)
        *output = self->outputs[size_t(index)]->output;
    if (outputconnection != nullptr)
        *outputconnection = self->outputs[size_t(index)];
    return FMOD_OK;
}

FMOD_RESULT DSP::setActive(bool active)
{
    KIT_CALL(Impl(this)->system, "DSP::setActive", active);
    DSPImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    // A flag, not a link, so it is set under the lock without waiting for the block.
    self->active = active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    KIT_CALL(Impl(this)->system, "DSP::getActive", active);
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    *active = self->active;
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    KIT_CALL(Impl(this)->system, "DSP::setBypass", bypass);
    DSPImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    self->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    KIT_CALL(Impl(this)->system, "DSP::getBypass", bypass);
    if (bypass == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    *bypass = self->bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    KIT_CALL(Impl(this)->system, "DSP::setParameter", index, value);
    DSPImpl* self = Impl(this);
    if (index < 0 || index >= self->description.numparameters)
        return FMOD_ERR_INVALID_PARAM_RANGE;
    // Must come before the range test: every comparison with NaN is false, so NaN would pass it.
    // Both limits are allowed; for a range of 0 to 1, 1.0 is taken and 1.5 refused.
    if (!Finite(value))
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_DSP_PARAMETERDESC& range = self->description.paramdesc[index];
    if (value < range.min || value > range.max)
        return FMOD_ERR_INVALID_PARAM_RANGE;
    {
        std::lock_guard<std::mutex> held(self->system->lock);
        self->parameters[size_t(index)] = value;
    }
    // Called with the lock released, so the callback may use kit calls that take it. Its result
    // becomes the result of this call.
    if (self->description.setparameter != nullptr)
        return self->description.setparameter(&self->state, index, value);
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    KIT_CALL(Impl(this)->system, "DSP::getParameter", index, value, valuestr, valuestrlen);
    DSPImpl* self = Impl(this);
    if (index < 0 || index >= self->description.numparameters)
        return FMOD_ERR_INVALID_PARAM_RANGE;
    // Starts as the stored value. A getparameter callback can replace it and writes the text
    // itself; without one, the text has two decimals, so 0.456 reads 0.46. If the callback fails,
    // the caller's variables are left untouched.
    float found;
    {
        std::lock_guard<std::mutex> held(self->system->lock);
        found = self->parameters[size_t(index)];
    }
    char text[32] = {0};
    if (self->description.getparameter != nullptr)
    {
        const FMOD_RESULT result = self->description.getparameter(&self->state, index, &found, text);
        if (result != FMOD_OK)
            return result;
        // Ends the text even if the callback filled all 32 bytes.
        text[sizeof(text) - 1] = 0;
    }
    else
        snprintf(text, sizeof(text), "%.2f", double(found));
    if (value != nullptr)
        *value = found;
    if (valuestr != nullptr && valuestrlen > 0)
    {
        // Cuts to the caller's size, counting the zero: with valuestrlen 4, 0.46 arrives as 0.4.
        strncpy(valuestr, text, size_t(valuestrlen) - 1);
        valuestr[valuestrlen - 1] = 0;
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    KIT_CALL(Impl(this)->system, "DSP::getInfo", name, version, channels, configwidth, configheight);
    DSPImpl* self = Impl(this);
    // Copies the whole name array, not just the text, so the caller's buffer must be at least that
    // large; there is no length to check it against.
    if (name != nullptr)
        memcpy(name, self->description.name, sizeof(self->description.name));
    if (version != nullptr)
        *version = self->description.version;
    if (channels != nullptr)
        *channels = self->description.channels;
    if (configwidth != nullptr)
        *configwidth = 0;
    if (configheight != nullptr)
        *configheight = 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    KIT_CALL(Impl(this)->system, "DSP::setUserData", userdata);
    // Stored and loaded atomically instead of under the lock, so a callback can ask for it even
    // while the lock is held.
    Impl(this)->userData.store(userdata);
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    KIT_CALL(Impl(this)->system, "DSP::getUserData", userdata);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData.load();
    return FMOD_OK;
}

// A connection has no system of its own and finds the lock through its input unit, so it must
// still be connected. Any finite mix is taken, including negative values and those above 1.
FMOD_RESULT DSPConnection::setMix(float volume)
{
    KIT_CALL(Impl(this)->input->system, "DSPConnection::setMix", volume);
    if (!Finite(volume))
        return FMOD_ERR_INVALID_PARAM;
    DSPConnectionImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->input->system->lock);
    self->mix = volume;
    return FMOD_OK;
}

// ---- Channel groups ----

FMOD_RESULT ChannelGroup::release()
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::release");
    ChannelGroupImpl* self = Impl(this);
    SystemImpl* system = self->system;
    // The master group takes over what other groups held. Releasing it would move its channels
    // from itself to itself, and the loop below would never end.
    if (self->master)
        return FMOD_ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> held(system->lock);
    system->WaitForBlock(held);
    // What the group held goes on playing in the master group.
    while (!self->channels.empty())
    {
        // Detaching shortens the list, so the front is always the next one to move, and the
        // channels keep their order behind those already in the master group.
        ChannelImpl* channel = self->channels.front();
        system->DetachChannel(channel);
        system->AttachChannel(channel, system->masterGroup);
    }
    while (!self->children.empty())
    {
        ChannelGroupImpl* child = self->children.front();
        system->DetachGroup(child);
        system->AttachGroup(child, system->masterGroup);
    }
    system->DetachGroup(self);
    // A fade still to be heard goes on in the master group, at the level it was heard at.
    system->MoveStopTail(self->mixUnit, system->masterGroup->mixUnit, self->head->mixGain);
    // Units the program added stay alive, unlinked.
    while (!self->head->inputs.empty() && self->head->inputs.front()->input != self->mixUnit)
    {
        DSPImpl* added = self->head->inputs.front()->input;
        system->DisconnectAll(added, true, true);
    }
    // These also cut whatever links the pair still has. They come after the channels and children
    // have moved, as those were linked to mixUnit.
    system->FreeUnit(self->head);
    system->FreeUnit(self->mixUnit);
    EraseValue(system->groups, self);
    KitDelete(self);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setAudibilityFactor(float factor)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::setAudibilityFactor", factor);
    // NaN or infinity would carry on into anything computed from the factor. Finite values are
    // kept as given, without clamping; volume and pitch follow the same rule.
    if (!Finite(factor))
        return FMOD_ERR_INVALID_PARAM;
    ChannelGroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    self->audibility = factor;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::setVolume", volume);
    if (!Finite(volume))
        return FMOD_ERR_INVALID_PARAM;
    ChannelGroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    self->volume = volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::setPitch", pitch);
    if (!Finite(pitch))
        return FMOD_ERR_INVALID_PARAM;
    ChannelGroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    self->pitch = pitch;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::setMute", mute);
    ChannelGroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    self->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::addGroup", group);
    ChannelGroupImpl* self = Impl(this);
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ChannelGroupImpl* child = Impl(group);
    SystemImpl* system = self->system;
    std::unique_lock<std::mutex> held(system->lock);
    system->WaitForBlock(held);
    if (child->master)
        return FMOD_ERR_INVALID_PARAM;
    // Climbs from this group to the top. With Drums inside Music, Drums.addGroup(Music) meets
    // Music on the second step and is refused, before anything has been detached.
    for (ChannelGroupImpl* above = self; above != nullptr; above = above->parent)
        if (above == child)
            return FMOD_ERR_INVALID_PARAM; // the group would contain itself
    // A group has one parent, so it leaves the old one first. Adding it again to the same parent
    // moves it to the end of the children.
    system->DetachGroup(child);
    system->AttachGroup(child, self);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::getNumGroups", numgroups);
    if (numgroups == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ChannelGroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    *numgroups = int(self->children.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::getGroup", index, group);
    ChannelGroupImpl* self = Impl(this);
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> held(self->system->lock);
    if (index < 0 || size_t(index) >= self->children.size())
        return FMOD_ERR_INVALID_PARAM;
    *group = self->children[size_t(index)];
    return FMOD_OK;
}

// A group that hangs in no other gives null with FMOD_OK, so callers must test the pointer as well
// as the result.
FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::getParentGroup", group);
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ChannelGroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    *group = self->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::getDSPHead", dsp);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = Impl(this)->head;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::addDSP", dsp, connection);
    ChannelGroupImpl* self = Impl(this);
    // Internal units are refused because the kit links and frees them itself; inserting one here
    // would first cut it out of its own chain.
    if (dsp == nullptr || Impl(dsp)->Internal())
        return FMOD_ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> held(self->system->lock);
    self->system->WaitForBlock(held);
    DSPConnectionImpl* made = nullptr;
    self->system->InsertBelowHead(self->head, Impl(dsp), &made);
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::getNumChannels", numchannels);
    if (numchannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ChannelGroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> held(self->system->lock);
    *numchannels = int(self->channels.size());
    return FMOD_OK;
}

// Indexes follow the order of attachment and shift as channels end or move, so a count read
// earlier may no longer hold.
FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    KIT_CALL(Impl(this)->system, "ChannelGroup::getChannel", index, channel);
    ChannelGroupImpl* self = Impl(this);
    if (channel == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> held(self->system->lock);
    if (index < 0 || size_t(index) >= self->channels.size())
        return FMOD_ERR_INVALID_PARAM;
    *channel = self->channels[size_t(index)];
    return FMOD_OK;
}

// ---- Reverbs (kept) ----

FMOD_RESULT Reverb::release()
{
    KIT_CALL(Impl(this)->system, "Reverb::release");
    ReverbImpl* self = Impl(this);
    SystemImpl* system = self->system;
    {
        std::lock_guard<std::mutex> held(system->lock);
        // Leaves the system's list under the lock before it is deleted, so a walk of the list
        // under the lock never meets a freed reverb.
        EraseValue(system->reverbs, self);
    }
    KitDelete(self);
    return FMOD_OK;
}

FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    KIT_CALL(Impl(this)->system, "Reverb::set3DAttributes", position, mindistance, maxdistance);
    // Everything is tested before anything is stored, so a refused call changes nothing. A null
    // position is allowed and keeps the old one.
    if (!Finite(mindistance) || !Finite(maxdistance) ||
        (position != nullptr && (!Finite(position->x) || !Finite(position->y) || !Finite(position->z))))
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* self = Impl(this);
    if (position != nullptr)
        self->position = *position;
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    KIT_CALL(Impl(this)->system, "Reverb::setProperties", properties);
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Copied whole, so the caller's structure need not outlive the call. The values are not
    // checked.
    Impl(this)->properties = *properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setActive(bool active)
{
    KIT_CALL(Impl(this)->system, "Reverb::setActive", active);
    Impl(this)->active = active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    const ReverbImpl* self = Impl(this);
    // Each value is optional; a null pointer just skips it.
    if (position != nullptr)
        *position = self->position;
    if (mindistance != nullptr)
        *mindistance = self->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = self->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *properties = Impl(this)->properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* active)
{
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *active = Impl(this)->active;
    return FMOD_OK;
}
} // namespace audiokit
