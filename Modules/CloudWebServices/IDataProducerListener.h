#pragma once

namespace ZelkoEngine
{
namespace CloudWebService
{
class DataBlock;

// Told by a DataProducer, on the cloud worker, when a block was saved early (its folder name is
// known) and when a block is complete. OnBlockReady may take the block (it sets held).
class IDataProducerListener
{
public:
    virtual void OnBlockStarted(DataBlock& block) = 0;
    virtual void OnBlockReady(DataBlock& block) = 0;
    virtual ~IDataProducerListener() {}
};
}
}
