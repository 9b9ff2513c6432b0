// A language's text table asset as the localized texts read it: deserialized whole into the text
// table and loaded as a document whose keyed texts are selected by path. Input: the asset's text
// as UTF-8. The table may fail only with InvalidOperationException, the document only with
// XmlException, and a selection from a loaded document never fails; a table read from a document
// holds each field's element text.
#include "Game/Names/GameNames.h"
#include "Game/Services/TextTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedXml.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    return 0;
}

namespace
{
bool RaisedIs(const ManagedExceptionThrow& thrown, const char* className)
{
    return std::strcmp(thrown.GetException()->klass->name, className) == 0;
}

ManagedString* Text(const std::string& utf8)
{
    return NewManagedString(utf8.data(), utf8.size());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    ManagedString* text = NewManagedString(reinterpret_cast<const char*>(data), size);
    if (text == nullptr)
        return 0;
    TextTable* table = nullptr;
    try
    {
        auto* input = static_cast<System::IO::StringReader*>(AllocateManagedObject(&System::IO::StringReader::s_ManagedClass));
        input->Ctor(text);
        auto* serializer = static_cast<System::Xml::Serialization::XmlSerializer*>(
            AllocateManagedObject(&System::Xml::Serialization::XmlSerializer::s_ManagedClass));
        serializer->Ctor(GetManagedType(&TextTable::s_ManagedClass));
        table = static_cast<TextTable*>(serializer->Deserialize(System::Xml::XmlReader::Create(input)));
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        if (!RaisedIs(thrown, "InvalidOperationException"))
            abort();
    }
    auto* document = static_cast<System::Xml::XmlDocument*>(AllocateManagedObject(&System::Xml::XmlDocument::s_ManagedClass));
    document->Ctor();
    try
    {
        document->LoadXml(text);
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        if (!RaisedIs(thrown, "XmlException"))
            abort();
        return 0;
    }
    System::Xml::XmlElement* root = document->get_DocumentElement();
    if (root == nullptr)
        abort(); // a loaded document has its element
    try
    {
        for (const char* path : {"Keyed/Hint0", "GameTitle", "//*[last()]", ".."})
            if (System::Xml::XmlNode* node = root->SelectSingleNode(Text(std::string(path))))
                node->get_InnerText();
        // The table's texts are the elements' texts.
        if (table != nullptr)
            if (System::Xml::XmlNode* title = root->SelectSingleNode(Text("GameTitle[last()]")))
                if (ManagedStringView(title->get_InnerText()) != ManagedStringView(table->GameTitle))
                    abort();
    }
    catch (const ManagedExceptionThrow&)
    {
        abort();
    }
    return 0;
}
