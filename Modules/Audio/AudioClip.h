#pragma once
// The sound assets: a sample clip is any sound the audio system can play, an audio clip the kind
// the game's sources and one-shots take. Until the mixer exists a clip holds nothing to play; the
// sources refer to clips by instance ID. Main thread.
#include "Runtime/BaseClasses/NamedObject.h"

class SampleClip : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
public:
    SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

class AudioClip : public SampleClip
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
public:
    AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}

    // Whether the clip holds ambisonic sound. No clip holds sound data yet, so none does.
    bool IsAmbisonic() const { return false; }
};
