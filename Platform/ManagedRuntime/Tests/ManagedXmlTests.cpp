// The class library's XML: the string reader, the serializer that fills a plain object's public
// string fields, and the document with single-node XPath selection and inner texts.
#include "Platform/ManagedRuntime/ManagedXml.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Memory/MemoryManager.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <vector>
#include <cstring>
#include <string>

namespace XmlTests
{
    // Two public texts, one with a default from the constructor, and fields the serializer leaves alone.
    struct Plain : ManagedObject
    {
        // All four are public in C++. What the serializer sees as public or private comes from the
        // flags in the registration below.
        ManagedString* Title;
        ManagedString* Body;
        ManagedString* Hidden;
        int32_t Count;
        // Sets Body only. The other fields depend on the allocation being zeroed, which the tests
        // check through a null Hidden and a Count of 0. The 5 is the length of "unset" in bytes
        // and must change with the text.
        void Ctor() { Body = NewManagedString("unset", 5); }
        ZELKO_MANAGED_CLASS();
    };
}

// The constructor is registered under the name ".ctor", which makes it available to code that
// creates the object through its metadata. Count is public but not a string, and Hidden is a
// string but not public, so each tests one reason for a field to be skipped.
ZELKO_BEGIN_MANAGED_CLASS(XmlTests::Plain, "Assembly-CSharp.dll", "XmlTests", "Plain", ManagedObject)
    ZELKO_FIELD(Title, kManagedFieldPublic)
    ZELKO_FIELD(Body, kManagedFieldPublic)
    ZELKO_FIELD(Hidden, kManagedFieldPrivate)
    ZELKO_FIELD(Count, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

namespace
{
using namespace System::Xml;
using XmlTests::Plain;

ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

// Shows null as "<null>", so a missing string and an empty one give different results in a
// comparison, and a null does not crash the test.
std::string Utf8(ManagedString* text)
{
    return text != nullptr ? ManagedStringToUtf8(text) : std::string("<null>");
}

// Allocates without running a constructor; the caller has to call Ctor before using the object.
template<class T> T* New()
{
    return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass));
}

// "<class>: <message>" of what the call raised, with " / <inner class>: <inner message>" when
// it has an inner exception; "returned" when it raised nothing.
template<class Call> std::string Raised(Call call)
{
    try
    {
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        // The cast assumes that whatever was raised derives from System::Exception. Only one level
        // of inner exception is added to the text.
        auto* exception = static_cast<System::Exception*>(thrown.GetException());
        std::string text = std::string(exception->klass->name) + ": " + GetManagedExceptionMessage(exception);
        if (System::Exception* inner = exception->m_InnerException)
            text += " / " + std::string(inner->klass->name) + ": " + GetManagedExceptionMessage(inner);
        return text;
    }
    return "returned";
}

// Runs the whole chain from text to string reader, XML reader and serializer. The result is typed
// as ManagedObject, so callers check its class before casting or rely on the serializer having
// been made for Plain.
ManagedObject* Deserialize(const char* xml)
{
    auto* input = New<System::IO::StringReader>();
    input->Ctor(Text(xml));
    auto* serializer = New<Serialization::XmlSerializer>();
    serializer->Ctor(GetManagedType(&Plain::s_ManagedClass));
    return serializer->Deserialize(XmlReader::Create(input));
}

// An exception from LoadXml passes through to the caller, so this is for texts that are expected
// to parse.
XmlDocument* Load(const char* xml)
{
    auto* document = New<XmlDocument>();
    document->Ctor();
    document->LoadXml(Text(xml));
    return document;
}

TEST(ManagedXml, AReaderStepsThroughStartsTextsAndEndsInDocumentOrder)
{
    auto* input = New<System::IO::StringReader>();
    input->Ctor(Text("<walls a=\"1\"><line x1=\"2\" y1=\"3\"/><group><line x1=\"4\">t</line></group></walls>"));
    XmlReader* reader = XmlReader::Create(input);
    EXPECT_EQ(reader->get_NodeType(), System::Xml::XmlNodeType::None) << "before the first read";
    std::vector<std::string> seen;
    // Each step is written as "<type number>:<name>", followed by x1 if the node has it and by the
    // value for a text node. The text "t" thus appears as "3:t", which also shows that a text
    // node's name is empty and not null.
    while (reader->Read())
    {
        std::string step = std::to_string(reader->get_NodeType()) + ":" + Utf8(reader->get_Name());
        if (ManagedString* x1 = reader->GetAttribute(Text("x1")))
            step += " x1=" + Utf8(x1);
        if (reader->get_NodeType() == System::Xml::XmlNodeType::Text)
            step += Utf8(reader->get_Value());
        seen.push_back(step);
    }
    // The numbers are 1 for a start, 3 for a text and 15 for an end. The self-closed first line
    // has no 15 entry of its own, whereas the second line, which has content, does.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:walls", "1:line x1=2", "1:group", "1:line x1=4", "3:t", "15:line", "15:group", "15:walls"}));
    EXPECT_FALSE(reader->Read()) << "still at the end";
    EXPECT_EQ(reader->GetAttribute(Text("x1")), nullptr);

    auto* broken = New<System::IO::StringReader>();
    broken->Ctor(Text("<walls><line></walls>"));
    XmlReader* failing = XmlReader::Create(broken);
    // rfind with position 0 tests for a prefix, so only the exception's class is fixed here and
    // not its message. Create is called outside Raised, so the error has to surface at the first
    // Read.
    EXPECT_EQ(Raised([&] { failing->Read(); }).rfind("XmlException", 0), 0u);
    failing->Close();
    EXPECT_FALSE(failing->Read()) << "a closed reader reads nothing";
}

// A document big enough that reading it collects garbage more than once: every node the reader
// made before a collection is still the one it made.
TEST(ManagedXml, AReadersNodesOutliveTheCollectionsItsReadingCauses)
{
    // The row number doubles as the attribute's value, so a node that was lost, repeated or
    // overwritten shows up as a mismatch at its own index.
    constexpr int kLines = 200000;
    std::string xml = "<walls>";
    for (int i = 0; i < kLines; ++i)
        xml += "<line x1=\"" + std::to_string(i) + "\"/>";
    xml += "</walls>";
    auto* input = New<System::IO::StringReader>();
    input->Ctor(NewManagedString(xml.data(), xml.size()));
    XmlReader* reader = XmlReader::Create(input);
    // Made once and used for every lookup, so this string too has to stay usable across the
    // collections.
    ManagedString* x1 = Text("x1");
    ASSERT_TRUE(reader->Read());
    ASSERT_EQ(Utf8(reader->get_Name()), "walls");
    // Mismatches are counted and checked once after the loop; a check per row could print up to
    // 200000 failures for a single cause.
    int wrong = 0;
    for (int i = 0; i < kLines; ++i)
    {
        ASSERT_TRUE(reader->Read());
        if (Utf8(reader->get_Name()) != "line" || Utf8(reader->GetAttribute(x1)) != std::to_string(i))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // The lines are self-closed and give no end nodes, so the next read after the last line is the
    // end of walls, and the one after that finds nothing.
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->get_NodeType(), System::Xml::XmlNodeType::EndElement);
    EXPECT_FALSE(reader->Read());
}

TEST(ManagedXml, StringReaderHandsOutTheRestOnce)
{
    auto* reader = New<System::IO::StringReader>();
    // "é" takes two bytes in UTF-8, so the text has 6 bytes but 5 characters; a reader that mixes
    // up the two counts would cut or overrun it.
    reader->Ctor(Text("héllo"));
    EXPECT_EQ(Utf8(System::IO::TextReaderReadToEnd(reader)), "héllo");
    EXPECT_EQ(Utf8(System::IO::TextReaderReadToEnd(reader)), "") << "the reader is at its end";
    // The null is rejected by the constructor itself, not by a later read.
    EXPECT_EQ(Raised([] { New<System::IO::StringReader>()->Ctor(nullptr); }), "ArgumentNullException: Value cannot be null.");
}

TEST(ManagedXml, SerializerFillsThePublicStringFieldsFromTheRootsChildren)
{
    // The nested Title comes after the root's own, so a serializer that searched below the direct
    // children would overwrite the right value with the wrong one. Elements that match no field
    // are passed over without an error.
    ManagedObject* object = Deserialize(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<Plain>\n  <Title>Points: &amp; more</Title>\n  <Hidden>secret</Hidden>\n  <Count>7</Count>\n"
        "  <Unknown>ignored</Unknown>\n  <Nested><Title>not a field of the root</Title></Nested>\n</Plain>");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->klass, &Plain::s_ManagedClass);
    auto* plain = static_cast<Plain*>(object);
    EXPECT_EQ(Utf8(plain->Title), "Points: & more") << "entities decoded, trailing text kept";
    EXPECT_EQ(Utf8(plain->Body), "unset") << "a field without an element keeps its constructor's value";
    EXPECT_EQ(plain->Hidden, nullptr) << "private fields are not filled";
    EXPECT_EQ(plain->Count, 0) << "only string fields are filled";

    // Text, CDATA and text join into one value, "a" + "<b>" + "c", and the markup inside the CDATA
    // stays literal. The empty Body element replaces the constructor's "unset", unlike an element
    // that is absent.
    auto* compound = static_cast<Plain*>(Deserialize("<Plain><Title>a<![CDATA[<b>]]>c</Title><Body/></Plain>"));
    EXPECT_EQ(Utf8(compound->Title), "a<b>c");
    EXPECT_EQ(Utf8(compound->Body), "") << "an empty element gives the empty text, not null";
}

TEST(ManagedXml, SerializerReportsTheDocumentsErrorWithItsCause)
{
    struct Case
    {
        const char* xml;
        const char* raised;
    };
    // Positions count from 1 and point at the tag's name, past its bracket. In "<Title>x</Plain>"
    // the "</" takes columns 9 and 10, so the mismatch is at 11; the second root's "<" is column
    // 9, so its name is at 10. A document without a root reports (1, 1). The last row is
    // well-formed XML with the wrong root, so its inner exception is not an XmlException.
    const Case cases[] = {
        {"", "InvalidOperationException: There is an error in XML document (1, 1). / XmlException: Root element is missing."},
        {"<?xml version=\"1.0\"?>", "InvalidOperationException: There is an error in XML document (1, 1). / XmlException: Root element is missing."},
        {"<Plain>\n<Title>x</Plain>", "InvalidOperationException: There is an error in XML document (2, 11). / XmlException: "
                                      "Start-end tags mismatch Line 2, position 11."},
        {"<Plain/><Plain/>", "InvalidOperationException: There is an error in XML document (1, 10). / XmlException: "
                             "There are multiple root elements. Line 1, position 10."},
        {"\n <Other><Title>x</Title></Other>",
         "InvalidOperationException: There is an error in XML document (2, 3). / InvalidOperationException: <Other xmlns=''> was not expected."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] { Deserialize(c.xml); }), c.raised) << c.xml;
}

TEST(ManagedXml, DocumentSelectsSingleNodesByPathFromAnyNode)
{
    // Hint0 occurs twice with a Hint1 between them, which lets the paths below tell the first
    // match from the second. Only Hint1 has an attribute.
    XmlDocument* document = Load("<Table><Name>Zelko</Name><Keyed><Hint0>Extra|ball</Hint0><Hint1 kind=\"b\">Slow</Hint1>"
                                 "<Hint0>second</Hint0></Keyed></Table>");
    XmlElement* root = document->get_DocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Utf8(root->get_Name()), "Table");
    // Inner text joins the texts of all descendants in document order with nothing between them;
    // the attribute value "b" is not part of it.
    EXPECT_EQ(Utf8(root->get_InnerText()), "ZelkoExtra|ballSlowsecond");
    EXPECT_EQ(Utf8(document->get_InnerText()), "ZelkoExtra|ballSlowsecond");

    XmlNode* hint = root->SelectSingleNode(Text("Keyed/Hint0"));
    ASSERT_NE(hint, nullptr);
    // The result is typed as XmlNode, but its managed class is the concrete one, an element here
    // and an attribute further down.
    EXPECT_EQ(hint->klass, &XmlElement::s_ManagedClass);
    EXPECT_EQ(Utf8(hint->get_InnerText()), "Extra|ball") << "the first match in document order";
    EXPECT_EQ(root->SelectSingleNode(Text("Keyed/Hint9")), nullptr);
    EXPECT_EQ(root->SelectSingleNode(Text("Hint0")), nullptr) << "paths are relative to the node";

    // A selected node selects further, also upward and from the document.
    XmlNode* keyed = root->SelectSingleNode(Text("Keyed"));
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(Utf8(keyed->SelectSingleNode(Text("Hint1"))->get_InnerText()), "Slow");
    EXPECT_EQ(Utf8(keyed->SelectSingleNode(Text("../Name"))->get_InnerText()), "Zelko");
    // [2] counts the Hint0 elements under the same parent, so the Hint1 between them does not
    // shift the position.
    EXPECT_EQ(Utf8(document->SelectSingleNode(Text("//Hint0[2]"))->get_InnerText()), "second");
    // The path "/" gives back the very object it was called on, not a second wrapper for the same
    // document.
    EXPECT_EQ(document->SelectSingleNode(Text("/")), document);
    XmlNode* text = root->SelectSingleNode(Text("Name/text()"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Utf8(text->get_Name()), "#text");
    XmlNode* attribute = keyed->SelectSingleNode(Text("Hint1/@kind"));
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->klass, &XmlAttribute::s_ManagedClass);
    EXPECT_EQ(Utf8(attribute->get_InnerText()), "b");
    // An attribute's parent, for a path, is the element that carries it.
    EXPECT_EQ(Utf8(attribute->SelectSingleNode(Text(".."))->get_Name()), "Hint1");

    // Only the start of the message is compared, since what follows the colon is the parser's own
    // description of the error.
    EXPECT_EQ(Raised([&] { root->SelectSingleNode(Text("Keyed/[")); }).rfind("XPathException: 'Keyed/[' is not a valid XPath expression: ", 0), 0u);
    // This one is a valid expression, but it yields a number and not a set of nodes, so it is
    // refused for its type and not for its syntax.
    EXPECT_EQ(Raised([&] { root->SelectSingleNode(Text("1 + 1")); }).rfind("XPathException: ", 0), 0u)
        << "a path must select nodes";
    EXPECT_EQ(Raised([&] { root->SelectSingleNode(nullptr); }), "ArgumentNullException: Value cannot be null.");
}

TEST(ManagedXml, FailedLoadRaisesAndKeepsTheDocument)
{
    XmlDocument* document = Load("<A><B>kept</B></A>");
    // In "<A><B>lost</A>" the closing "</" takes columns 11 and 12, so the name that does not
    // match is at 13.
    EXPECT_EQ(Raised([&] { document->LoadXml(Text("<A><B>lost</A>")); }), "XmlException: Start-end tags mismatch Line 1, position 13.");
    EXPECT_EQ(Raised([&] { document->LoadXml(Text("")); }), "XmlException: Root element is missing.");
    // Checked after both kinds of failure, a mismatched tag and an empty text: neither may replace
    // or clear the tree that was loaded before.
    EXPECT_EQ(Utf8(document->get_DocumentElement()->SelectSingleNode(Text("B"))->get_InnerText()), "kept");

    // A constructed document without a load is a valid state: looking for the root or selecting a
    // node gives null and does not raise.
    auto* empty = New<XmlDocument>();
    empty->Ctor();
    EXPECT_EQ(empty->get_DocumentElement(), nullptr) << "nothing loaded, no element";
    EXPECT_EQ(empty->SelectSingleNode(Text("A")), nullptr);
}
}

// The XML library's memory is the engine's: a block it asks for belongs to an engine allocator,
// so it is counted under a label and checked like every other block.
TEST(ManagedXml, TheXmlLibraryAllocatesThroughTheMemoryManager)
{
    // Asks through the function that pugixml itself uses for its memory, so the check covers the
    // installed hook and not just the engine's allocator.
    void* block = pugi::get_memory_allocation_function()(256);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(GetMemoryManager().FindOwningAllocator(block), nullptr);
    // Released through the matching hook, because a block must go back to the allocator it came
    // from.
    pugi::get_memory_deallocation_function()(block);
}
