// The builder's reader of controller sources over any text: a source it takes names clips by
// path, assembles a runtime constant and lists one behaviour entry per behaviour it attaches, each
// of a state-machine behaviour class; a source it refuses gives a message.
#include <cstdlib>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ControllerSource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string text(reinterpret_cast<const char*>(data), size);
    JSONDocument source;
    ParseJSON(source, text.c_str());
    if (source.HasParseError())
        return 0;
    // Made per input: a layout cache kept across inputs would outlive the leak check.
    ClassLayouts layouts;
    JSONDocument fields;
    fields.SetObject();
    std::vector<ControllerBehaviourSource> behaviours;
    core::string error;
    if (!MakeControllerFields(source, "Fuzzed", layouts, fields, fields.GetAllocator(), behaviours, error))
    {
        if (error.empty())
            abort();
        return 0;
    }
    if (!fields.HasMember("m_AnimationClips") || !fields["m_AnimationClips"].IsArray())
        abort();
    for (const ControllerBehaviourSource& behaviour : behaviours)
        if (behaviour.klass == nullptr || (behaviour.fields != nullptr && !behaviour.fields->IsObject()))
            abort();
    if (!behaviours.empty() &&
        (!fields.HasMember("m_StateMachineBehaviours") || !fields["m_StateMachineBehaviours"].IsArray() ||
         fields["m_StateMachineBehaviours"].Size() != behaviours.size()))
        abort();
    return 0;
}
