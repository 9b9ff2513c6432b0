#pragma once
// Moving vertex channels between formats: one routine for re-laid-out copies, for reads into plain
// arrays and for bringing loaded channels to formats the device reads, with a fixed numeric rule
// per supported format pair; an unsupported pair logs an error and leaves its destination as it
// was. Both layouts are trusted (they come from the layout code): nothing here checks strides,
// offsets or counts. Pure functions over caller memory, any thread (errors go to the log).
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexData.h"

struct GraphicsCaps;

// Converts the channels of the mask for count vertices from the source layout and bytes into the
// destination layout and bytes. Channels outside the mask, or absent on either side, are not
// touched.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const VertexChannelsInfo& sourceChannels,
                           const uint8_t* sourceData, const StreamInfo* destStreams, const VertexChannelsInfo& destChannels, uint8_t* destData);

// Proposes, per channel, a format and dimension the device reads, starting from the data's own;
// the channels whose proposal differs get their bit in changedChannels.
void GetDeviceSupportedChannelFormats(const GraphicsCaps& caps, const VertexData& data, ChannelFormat formats[kShaderChannelCount],
                                      uint32_t& changedChannels);

// The 16-bit float nearest to code / 255 and to (signed code) / 127, for the 8-bit normalized
// formats' conversion to half floats.
uint16_t UNorm8ToHalf(uint8_t code);
uint16_t SNorm8ToHalf(uint8_t code);
