#include "Platform/Metal/MetalLayer.h"

// Render pipeline descriptors and states: the descriptor's entries are made on first access, as
// the platform's are, and a state copies what they hold into plain values the recorded draws and
// the layer's own programs read.

namespace metalsw
{
MTLVertexDescriptor::~MTLVertexDescriptor()
{
    for (MTLVertexAttributeDescriptor* attribute : m_Attributes)
        Release(attribute);
    for (MTLVertexBufferLayoutDescriptor* layout : m_Layouts)
        Release(layout);
}

MTLVertexDescriptor* MTLVertexDescriptor::vertexDescriptor()
{
    return Autorelease(new MTLVertexDescriptor());
}

MTLVertexAttributeDescriptor* MTLVertexDescriptor::attributes(NSUInteger index)
{
    if (index >= kMTLMaxVertexAttributes)
        return nullptr;
    if (m_Attributes[index] == nullptr)
        m_Attributes[index] = new MTLVertexAttributeDescriptor();
    return m_Attributes[index];
}

MTLVertexBufferLayoutDescriptor* MTLVertexDescriptor::layouts(NSUInteger index)
{
    if (index >= kMTLMaxVertexBufferLayouts)
        return nullptr;
    if (m_Layouts[index] == nullptr)
        m_Layouts[index] = new MTLVertexBufferLayoutDescriptor();
    return m_Layouts[index];
}

MTLRenderPipelineDescriptor::~MTLRenderPipelineDescriptor()
{
    Release(m_Vertex);
    Release(m_Fragment);
    Release(m_VertexDescriptor);
    for (MTLRenderPipelineColorAttachmentDescriptor* attachment : m_Color)
        Release(attachment);
}

void MTLRenderPipelineDescriptor::setVertexFunction(MTLFunction* function)
{
    Assign(m_Vertex, function);
}

void MTLRenderPipelineDescriptor::setFragmentFunction(MTLFunction* function)
{
    Assign(m_Fragment, function);
}

void MTLRenderPipelineDescriptor::setVertexDescriptor(MTLVertexDescriptor* descriptor)
{
    Assign(m_VertexDescriptor, descriptor);
}

MTLRenderPipelineColorAttachmentDescriptor* MTLRenderPipelineDescriptor::colorAttachments(NSUInteger index)
{
    if (index >= kMTLMaxColorAttachments)
        return nullptr;
    if (m_Color[index] == nullptr)
        m_Color[index] = new MTLRenderPipelineColorAttachmentDescriptor();
    return m_Color[index];
}

MTLRenderPipelineState::MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor)
    : depthAttachmentPixelFormat(descriptor.depthAttachmentPixelFormat),
      stencilAttachmentPixelFormat(descriptor.stencilAttachmentPixelFormat),
      sampleCount(descriptor.sampleCount),
      alphaToCoverageEnabled(descriptor.alphaToCoverageEnabled),
      tessellationPartitionMode(descriptor.tessellationPartitionMode),
      maxTessellationFactor(descriptor.maxTessellationFactor),
      tessellationFactorStepFunction(descriptor.tessellationFactorStepFunction),
      tessellationOutputWindingOrder(descriptor.tessellationOutputWindingOrder),
      m_Vertex(Retain(descriptor.vertexFunction())),
      m_Fragment(Retain(descriptor.fragmentFunction()))
{
    setLabel(descriptor.label());
    for (NSUInteger i = 0; i < kMTLMaxColorAttachments; ++i)
        if (const MTLRenderPipelineColorAttachmentDescriptor* from = descriptor.colorAttachmentAt(i))
        {
            ColorAttachment& to = colorAttachments[i];
            to.pixelFormat = from->pixelFormat;
            to.blendingEnabled = from->blendingEnabled;
            to.rgbBlendOperation = from->rgbBlendOperation;
            to.alphaBlendOperation = from->alphaBlendOperation;
            to.sourceRGBBlendFactor = from->sourceRGBBlendFactor;
            to.sourceAlphaBlendFactor = from->sourceAlphaBlendFactor;
            to.destinationRGBBlendFactor = from->destinationRGBBlendFactor;
            to.destinationAlphaBlendFactor = from->destinationAlphaBlendFactor;
            to.writeMask = from->writeMask;
        }
    if (const MTLVertexDescriptor* vertex = descriptor.vertexDescriptor())
    {
        hasVertexDescriptor = true;
        for (NSUInteger i = 0; i < kMTLMaxVertexAttributes; ++i)
            if (const MTLVertexAttributeDescriptor* from = vertex->attributeAt(i))
                attributes[i] = Attribute{from->format, from->offset, from->bufferIndex};
        for (NSUInteger i = 0; i < kMTLMaxVertexBufferLayouts; ++i)
            if (const MTLVertexBufferLayoutDescriptor* from = vertex->layoutAt(i))
                layouts[i] = Layout{true, from->stride, from->stepFunction, from->stepRate};
    }
}

MTLRenderPipelineState::~MTLRenderPipelineState()
{
    Release(m_Vertex);
    Release(m_Fragment);
}

MTLRenderPipelineState* MTLDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor, NSError** error)
{
    const char* missing = descriptor == nullptr                       ? "descriptor"
                          : descriptor->vertexFunction() == nullptr   ? "vertex function"
                          : descriptor->fragmentFunction() == nullptr ? "fragment function"
                                                                      : nullptr;
    if (missing != nullptr)
    {
        if (error != nullptr)
            *error = Autorelease(new NSError("Render pipeline creation failed", std::string("No ") + missing + " was set"));
        return nullptr;
    }
    return new MTLRenderPipelineState(*descriptor);
}
}  // namespace metalsw
