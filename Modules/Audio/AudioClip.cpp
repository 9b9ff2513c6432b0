#include "Modules/Audio/AudioClip.h"

RTTI SampleClip::s_TypeRecord;
RTTI AudioClip::s_TypeRecord;

void SampleClip::RegisterClass()
{
    RegisterObjectClassOf<SampleClip>("SampleClip", "", "Audio", 271, kClassFlagNone);
}

void AudioClip::RegisterClass()
{
    RegisterObjectClassOf<AudioClip>("AudioClip", "", "Audio", 83, kClassFlagNone);
}
