/*
 * Calls funnel through a lazy load guarded by one flag, then split two ways. The typed table is
 * deserialised when the language is set and kept, while keyed lookups and the long text go back to
 * the raw asset each time. The language index is the state they share: SelectText turns it into an
 * asset, so a change redirects all three kinds of text. Load has to come before any read of that
 * index, because it fills it from the saved settings.
 */
#include "Game/Services/LocalizedTexts.h"
#include "Game/Names/ManagedTexts.h"
#include <cstring>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/TextTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedXml.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

using ZelkoEngine::Object;
using ZelkoEngine::TextAsset;

using GameTexts::Text;

namespace
{
// The text of the language's asset: language 1 the second, 0 the first, any other the empty text.
ManagedString* SelectText(int32_t language, TextAsset* first, TextAsset* second)
{
    TextAsset* asset = language == 1 ? second : language == 0 ? first : nullptr;
    // Returns before the asset test, so a language such as 2 never reaches the null reference
    // raised below, which is for a language 0 or 1 whose asset is not set.
    if (language != 0 && language != 1)
        return Text("");
    if (!Object::op_Implicit(asset))
        RaiseManagedNullReference();
    return asset->get_text();
}
}

void LocalizedTexts::Start()
{
    if (!loaded)
        Load();
}

void LocalizedTexts::Load()
{
    registry = SceneRegistry::Require();
    ZelkoEngine::GameObject* holder = registry->GetProgressObject();
    if (Object::op_Implicit(holder))
        progress = holder->GetComponent<ProgressFacade>();
    // Covers two cases with one test: no progress object in the registry, where the field was not
    // assigned above, and an object that lacks the facade component.
    if (Object::op_Implicit(progress))
        language = progress->GetSettings()->Language;
    else
    {
        ZelkoEngine::Debug::LogWarning(Text(kNoProgressMessage));
        language = 0;
    }
    ParseTable();
    // Set last, so an exception from any step above, malformed XML included, leaves the flag false
    // and the next call runs the whole load again.
    loaded = true;
}

void LocalizedTexts::SetLanguage(int32_t index)
{
    // Loading first matters even though the language is replaced at once: otherwise a later lazy
    // load would overwrite the chosen index with the saved one.
    if (!loaded)
        Load();
    // Must precede ParseTable, which picks its asset from this field.
    language = index;
    ParseTable();
}

void LocalizedTexts::ParseTable()
{
    using namespace System::Xml;
    auto* input = static_cast<System::IO::StringReader*>(AllocateManagedObject(&System::IO::StringReader::s_ManagedClass));
    input->Ctor(SelectText(language, tableAsset0, tableAsset1));
    auto* serializer = static_cast<Serialization::XmlSerializer*>(AllocateManagedObject(&Serialization::XmlSerializer::s_ManagedClass));
    serializer->Ctor(GetManagedType(&TextTable::s_ManagedClass));
    ManagedObject* result = serializer->Deserialize(XmlReader::Create(input));
    // The class is compared exactly, so a result of another class, even a derived one, gives a
    // null table instead of a bad cast.
    table = result != nullptr && result->klass == &TextTable::s_ManagedClass ? static_cast<TextTable*>(result) : nullptr;
}

TextTable* LocalizedTexts::GetTable()
{
    if (!loaded)
        Load();
    // The table can still be null after a load when the deserialised object was not a TextTable.
    // Each call then parses again, and the result may again be null.
    if (table == nullptr)
        ParseTable();
    return table;
}

ManagedString* LocalizedTexts::GetNodeText(ManagedString* key)
{
    if (!loaded)
        Load();
    auto* document = static_cast<System::Xml::XmlDocument*>(AllocateManagedObject(&System::Xml::XmlDocument::s_ManagedClass));
    document->Ctor();
    // A document that does not load reaches the caller; only the query's failures are answered here.
    document->LoadXml(SelectText(language, tableAsset0, tableAsset1));
    // A missing root, a missing node and a failing query all leave as managed exceptions, so the
    // three cases share the one warning and fallback below the handler.
    try
    {
        System::Xml::XmlElement* root = document->get_DocumentElement();
        if (root == nullptr)
            RaiseManagedNullReference();
        // When several elements match the path, the first in document order is taken.
        System::Xml::XmlNode* node = root->SelectSingleNode(System::StringOperations::Concat(Text(GameNames::KeyedTextPathPrefix), key));
        if (node == nullptr)
            RaiseManagedNullReference();
        return node->get_InnerText();
    }
    catch (const ManagedExceptionThrow&)
    {
    }
    ZelkoEngine::Debug::LogWarning(System::StringOperations::Concat(Text(kMissingKeyMessage), key));
    return Text("");
}

ManagedString* LocalizedTexts::GetLongText()
{
    if (!loaded)
        Load();
    // Nothing is cached here, so the text follows a language change from the next call on.
    return SelectText(language, longTextAsset0, longTextAsset1);
}

ZELKO_BEGIN_MANAGED_CLASS(LocalizedTexts, GAME_ASSEMBLY, "", "LocalizedTexts", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(tableAsset0, kManagedFieldPublic)
    ZELKO_FIELD(tableAsset1, kManagedFieldPublic)
    ZELKO_FIELD(extraReference, kManagedFieldPublic)
    ZELKO_FIELD(longTextAsset0, kManagedFieldPublic)
    ZELKO_FIELD(longTextAsset1, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_FIELD(language, kManagedFieldPrivate)
    ZELKO_FIELD(loaded, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Load, kManagedMethodPublic)
    ZELKO_METHOD(SetLanguage, kManagedMethodPublic)
    ZELKO_METHOD(ParseTable, kManagedMethodPublic)
    ZELKO_METHOD(GetTable, kManagedMethodPublic)
    ZELKO_METHOD(GetNodeText, kManagedMethodPublic)
    ZELKO_METHOD(GetLongText, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
