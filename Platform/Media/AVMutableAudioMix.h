#pragma once
#include <memory>
#include <vector>
#include "Platform/Media/AVMutableAudioMixInputParameters.h"

namespace mediasw
{
// The audio tracks' mixing parameters an item plays with. Filled before it is given to an item.
class AVMutableAudioMix
{
public:
    static std::shared_ptr<AVMutableAudioMix> audioMix() { return std::shared_ptr<AVMutableAudioMix>(new AVMutableAudioMix()); }
    const std::vector<std::shared_ptr<AVMutableAudioMixInputParameters>>& inputParameters() const { return m_Parameters; }
    void setInputParameters(const std::vector<std::shared_ptr<AVMutableAudioMixInputParameters>>& parameters) { m_Parameters = parameters; }

private:
    AVMutableAudioMix() = default;

    std::vector<std::shared_ptr<AVMutableAudioMixInputParameters>> m_Parameters;
};
}
