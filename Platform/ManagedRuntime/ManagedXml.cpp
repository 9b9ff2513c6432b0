/*
 * Gives managed scripts XML documents with XPath queries, a forward-only reader and a small
 * deserializer, all built on pugixml. No parsed tree outlives the call that made it: a document
 * keeps its text, a node keeps its owner and its number in document order, and each query parses
 * the text again and counts its way back to the node. The reader instead parses its whole input on
 * the first Read and flattens it into a managed array that later calls step through. The
 * deserializer takes the raw text from the reader, not that array, and fills string fields of a
 * new object. Every parse goes through one function, which turns malformed text into a managed
 * XmlException.
 */
#include "Platform/ManagedRuntime/ManagedXml.h"
#include <pugixml.hpp>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

// The images the classes are registered under at the end: the text readers belong to the core
// library, the XML types to the XML one.
#define SYSTEM_XML "System.Xml.dll"
#define CORLIB "mscorlib.dll"

using System::Xml::XmlDocument;
using System::Xml::XmlNode;

namespace
{
// The XML library's pages come from the engine's memory under the managed runtime's label, so
// they are counted and checked like the rest. Set before main, ahead of any document (a document
// must be freed by the functions that made it).
void* AllocateXmlMemory(size_t size)
{
    // A failed allocation has to come back as null: pugixml then reports it as a parse status,
    // which ParseDocument raises like any other parse failure.
    return MallocWithLabel(size, 16, kMemMono, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
void FreeXmlMemory(void* pointer)
{
    // The label has to be the one used in AllocateXmlMemory, or the memory would be counted under
    // one label and released under another.
    FreeWithLabel(pointer, kMemMono);
}
// The initialiser is run for its side effect; the value itself carries no information.
const bool s_XmlMemoryRouted = [] {
    pugi::set_memory_management_functions(&AllocateXmlMemory, &FreeXmlMemory);
    return true;
}();

// Every parse of a document's text uses the same options, so a node's position in document
// order names the same node in every parse.
constexpr unsigned kParseOptions = pugi::parse_default;

// Line and position (both from 1, positions counted in characters) of a byte offset of the text.
void LineAndPosition(const std::string& utf8, ptrdiff_t offset, int32_t& line, int32_t& position)
{
    line = 1;
    position = 1;
    // A negative offset counts as the start and one past the end as the end, so the loop stays
    // inside the text whatever the parser reports.
    const size_t end = offset < 0 ? 0 : std::min(size_t(offset), utf8.size());
    for (size_t i = 0; i < end; ++i)
    {
        // UTF-8 continuation bytes (binary 10xxxxxx) do not advance the position, so a two-byte
        // letter such as 0xC3 0xA9 counts once.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\n')
        {
            ++line;
            position = 1;
        }
        else if ((c & 0xC0) != 0x80)
            ++position;
    }
}

// A line of 0 means that no place in the text is known: the message then goes out without one, and
// both numbers in the exception are 0.
[[noreturn]] void RaiseXmlException(const char* message, int32_t line, int32_t position)
{
    const std::string text = line > 0 ? Format("%s Line %d, position %d.", message, line, position).c_str() : message;
    ManagedObject* exception = CreateManagedException(&System::Xml::XmlException::s_ManagedClass, text.c_str());
    if (exception != nullptr)
    {
        // XmlSerializer::Deserialize reads these two numbers back to build its own message, so
        // they must be set before the raise.
        auto* xml = static_cast<System::Xml::XmlException*>(exception);
        xml->m_LineNumber = line;
        xml->m_LinePosition = position;
    }
    RaiseManagedException(exception);
}

// Parses the text into document; raises XmlException when it is not one well-formed document.
void ParseDocument(ManagedString* text, pugi::xml_document& document, std::string& utf8)
{
    // The text is handed back to the caller too, because node and error offsets are byte offsets
    // into exactly this UTF-8 form. The document does not depend on it, since load_buffer parses a
    // copy of its own.
    utf8 = ManagedStringToUtf8(text);
    // The encoding is stated instead of detected, so no conversion takes place that would shift
    // the offsets away from the utf8 string.
    const pugi::xml_parse_result result = document.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8);
    int32_t line = 0, position = 0;
    // Must come before the general test, because this status also counts as a failure there. It
    // covers empty text and text without any element, where there is no useful place to report.
    if (result.status == pugi::status_no_document_element)
        RaiseXmlException("Root element is missing.", 0, 0);
    if (!result)
    {
        LineAndPosition(utf8, result.offset, line, position);
        RaiseXmlException(result.description(), line, position);
    }
    // The parser accepts several top-level elements; a document has one.
    pugi::xml_node first = document.find_child([](pugi::xml_node node) { return node.type() == pugi::node_element; });
    // At least one top-level element exists at this point, so the search begins behind it. Only
    // siblings are looked at, as nested elements are no concern here.
    for (pugi::xml_node node = first.next_sibling(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element)
        {
            LineAndPosition(utf8, node.offset_debug(), line, position);
            RaiseXmlException("There are multiple root elements.", line, position);
        }
}

// The node after this one in document order without leaving root's subtree (with a null root,
// the whole document's).
pugi::xml_node NextWithin(pugi::xml_node node, pugi::xml_node root)
{
    // Children come before siblings, which makes this a pre-order walk. In <a><b>x</b><c/></a> the
    // text x has neither child nor sibling, so the loop climbs to b and returns its sibling c.
    if (pugi::xml_node child = node.first_child())
        return child;
    // The comparison with root comes before the look at siblings, so the walk never slips into
    // what follows root. With a null root the climb ends above the document node, whose parent is
    // null.
    for (; node && node != root; node = node.parent())
        if (pugi::xml_node sibling = node.next_sibling())
            return sibling;
    return pugi::xml_node();
}

// This order is the numbering that m_Index refers to; NodeAt and IndexOf must both use it, or
// stored nodes would resolve to others.
pugi::xml_node NextInDocumentOrder(pugi::xml_node node)
{
    return NextWithin(node, pugi::xml_node());
}

// Number 0 is the document node itself. In <a><b/>t</a> the element a is 1, b is 2 and the text t
// is 3; attributes have no number. An index past the last node gives a null node.
pugi::xml_node NodeAt(pugi::xml_document& document, int32_t index)
{
    pugi::xml_node node = document;
    for (int32_t i = 0; i < index && node; ++i)
        node = NextInDocumentOrder(node);
    return node;
}

// The inverse of NodeAt, also by counting from the document node, so its cost grows with the
// node's distance from the start. A node that is not in this document gives -1.
int32_t IndexOf(pugi::xml_document& document, pugi::xml_node target)
{
    int32_t index = 0;
    for (pugi::xml_node node = document; node; node = NextInDocumentOrder(node), ++index)
        if (node == target)
            return index;
    return -1;
}

// CDATA sections are nodes of their own under the parse options, so both kinds must be accepted or
// inner text would lose the CDATA parts.
bool IsText(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Walked without recursion: the parser takes any depth, so the walk must too.
std::string InnerTextOf(pugi::xml_node node)
{
    // A text node has no children to walk, so its own value is the answer.
    if (IsText(node))
        return node.value();
    // Joins the text at all depths in document order: <a>x<b>y</b>z</a> gives "xyz". A node
    // without children gives an empty string.
    std::string text;
    for (pugi::xml_node inner = node.first_child(); inner; inner = NextWithin(inner, node))
        if (IsText(inner))
            text += inner.value();
    return text;
}

ManagedString* NewString(const std::string& utf8)
{
    return NewManagedString(utf8.data(), utf8.size());
}

// Text, CDATA, comment and document nodes carry no name in pugixml, so they get the fixed DOM
// names. Other kinds use the name they were parsed with.
const char* NameOf(pugi::xml_node node)
{
    switch (node.type())
    {
        case pugi::node_document: return "#document";
        case pugi::node_pcdata: return "#text";
        case pugi::node_cdata: return "#cdata-section";
        case pugi::node_comment: return "#comment";
        default: return node.name();
    }
}

// T must be XmlNode or derive from it, as the shared fields are filled here. Name and inner text
// are copied into managed strings at once, because the parsed tree they come from is gone when the
// calling method returns.
template<class T> T* NewNode(XmlDocument* owner, int32_t index, const char* name, const std::string& innerText)
{
    T* node = static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass));
    if (node == nullptr)
        RaiseManagedExceptionByName("System", "OutOfMemoryException", "XML node");
    node->m_OwnerDocument = owner;
    node->m_Index = index;
    node->m_Name = NewManagedString(name, std::strlen(name));
    node->m_InnerText = NewString(innerText);
    return node;
}

// The managed node of a parsed node of the owner's text.
XmlNode* ManagedNodeOf(XmlDocument* owner, pugi::xml_document& document, const pugi::xpath_node& selected)
{
    // An XPath result is either a node or an attribute with its parent element. An attribute is
    // recorded as the parent's number plus its place among that parent's attributes: in <a><b
    // x="1" y="2"/></a>, selecting //b/@y stores m_Index 2 and m_AttributeIndex 1.
    if (pugi::xml_attribute attribute = selected.attribute())
    {
        int32_t position = 0;
        for (pugi::xml_attribute a = selected.parent().first_attribute(); a && a != attribute; a = a.next_attribute())
            ++position;
        // The attribute's value serves as its inner text.
        auto* node = NewNode<System::Xml::XmlAttribute>(owner, IndexOf(document, selected.parent()), attribute.name(),
                                                        attribute.value());
        node->m_AttributeIndex = position;
        return node;
    }
    pugi::xml_node found = selected.node();
    // An expression such as "/" selects the document node. The owner itself is returned, so
    // scripts get the same object back; any other result is a new managed node on each query.
    if (found.type() == pugi::node_document)
        return owner;
    // The number is counted in this parse, but holds in later ones of the same text because the
    // options are the same.
    const int32_t index = IndexOf(document, found);
    if (found.type() == pugi::node_element)
        return NewNode<System::Xml::XmlElement>(owner, index, found.name(), InnerTextOf(found));
    return NewNode<XmlNode>(owner, index, NameOf(found), InnerTextOf(found));
}
}

namespace System
{
    namespace IO
    {
        // The base reader has no source of its own and yields an empty string; a derived class
        // overrides this.
        ManagedString* TextReader::ReadToEnd() { return NewManagedString("", 0); }

        void StringReader::Ctor(ManagedString* text)
        {
            if (text == nullptr)
                RaiseManagedArgumentNull("s");
            // Keeps a reference to the string and reads from it in place; m_Position counts UTF-16
            // units, not bytes.
            m_Text = text;
            m_Position = 0;
        }

        ManagedString* StringReader::ReadToEnd()
        {
            // A null text stands for a closed reader.
            if (m_Text == nullptr)
                RaiseManagedExceptionByName("System", "ObjectDisposedException", "Cannot read from a closed TextReader.");
            // Before anything is read, the original string is returned without a copy. Once the
            // position has moved, a new string is made from the remainder: after reading "abc" the
            // position is 3, so the next call returns an empty string.
            ManagedString* rest = m_Position == 0 ? m_Text
                                                  : NewManagedStringUtf16(m_Text->chars + m_Position, m_Text->length - m_Position);
            m_Position = m_Text->length;
            return rest;
        }

        // The method is looked up on TextReader but called virtually on the object, so a
        // StringReader runs its own version. The reader must not be null; XmlReader::Create has
        // already refused a null input.
        ManagedString* TextReaderReadToEnd(TextReader* reader)
        {
            return CallManagedVirtual<ManagedString*>(reader, FindManagedMethod(&TextReader::s_ManagedClass, "ReadToEnd", 0));
        }
    }

    namespace Xml
    {
        XmlNode* XmlNode::SelectSingleNode(ManagedString* xpath)
        {
            if (xpath == nullptr)
                RaiseManagedArgumentNull("xpath");
            // A document without loaded text is treated like a query without a match.
            if (m_OwnerDocument == nullptr || m_OwnerDocument->m_Text == nullptr)
                return nullptr;
            // The context and the result are handles into this tree, so everything taken from them
            // must become managed before the method returns.
            pugi::xml_document document;
            std::string utf8;
            ParseDocument(m_OwnerDocument->m_Text, document, utf8);
            pugi::xpath_node context(NodeAt(document, m_Index));
            // For an attribute, m_Index names its parent element, so the attribute has to be found
            // again by walking m_AttributeIndex steps along that element's list. The context needs
            // both parts, or a relative path such as ".." could not reach the element.
            if (klass == &XmlAttribute::s_ManagedClass)
            {
                pugi::xml_attribute attribute = context.node().first_attribute();
                for (int32_t i = 0; i < static_cast<XmlAttribute*>(this)->m_AttributeIndex && attribute; ++i)
                    attribute = attribute.next_attribute();
                context = pugi::xpath_node(attribute, context.node());
            }
            // The message is carried out of the handler and raised after it, so the managed
            // exception starts only when the pugixml one is finished with.
            std::string error;
            pugi::xpath_node selected;
            try
            {
                const std::string path = ManagedStringToUtf8(xpath);
                // Construction throws for a syntax error. Evaluation throws as well when the
                // expression is valid but yields no node set, as with count(//a), so both must
                // stay inside the try block.
                pugi::xpath_query query(path.c_str());
                // Of several matches this takes the first in document order.
                selected = query.evaluate_node(context);
            }
            catch (const pugi::xpath_exception& failure)
            {
                error = Format("'%s' is not a valid XPath expression: %s", ManagedStringToUtf8(xpath).c_str(), failure.what()).c_str();
            }
            if (!error.empty())
                RaiseManagedException(CreateManagedException(&XPath::XPathException::s_ManagedClass, error.c_str()));
            if (!selected)
                return nullptr;
            return ManagedNodeOf(m_OwnerDocument, document, selected);
        }

        void XmlDocument::Ctor()
        {
            // A document is its own owner, so the inherited SelectSingleNode finds the text the
            // same way for it as for any other node.
            m_OwnerDocument = this;
            m_Name = NewManagedString("#document", 9);
            m_InnerText = NewManagedString("", 0);
        }

        void XmlDocument::LoadXml(ManagedString* xml)
        {
            if (xml == nullptr)
                RaiseManagedArgumentNull("xml");
            pugi::xml_document document;
            std::string utf8;
            // Malformed text raises here, before any field is written, so a failed load leaves the
            // former content in place.
            ParseDocument(xml, document, utf8);
            // Cannot be null: ParseDocument has made sure that there is exactly one top-level
            // element.
            pugi::xml_node root = document.document_element();
            m_OwnerDocument = this;
            // The text is kept rather than the tree; each later query parses it again.
            m_Text = xml;
            m_InnerText = NewString(InnerTextOf(document));
            // For plain "<a/>" the root's number is 1, directly behind the document node at 0.
            m_DocumentElement = NewNode<XmlElement>(this, IndexOf(document, root), root.name(), InnerTextOf(root));
        }

        XmlReader* XmlReader::Create(IO::TextReader* input)
        {
            if (input == nullptr)
                RaiseManagedArgumentNull("input");
            auto* reader = static_cast<XmlReader*>(AllocateManagedObject(&s_ManagedClass));
            if (reader == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "XmlReader");
            // Nothing is read yet. The input is consumed by the first Read or by
            // XmlSerializer::Deserialize, so syntax errors show up there and not here.
            reader->m_Input = input;
            return reader;
        }

        // This drains the input. With a StringReader a second call gets an empty string, which
        // ParseDocument rejects for its missing root, so the text can be used once: either by Read
        // or by Deserialize.
        ManagedString* XmlReader::ReadDocumentText()
        {
            return IO::TextReaderReadToEnd(m_Input);
        }

        bool XmlReader::Read()
        {
            // Has to be tested before the node list: Close also drops the list, and without this
            // test the next call would try to read the input again.
            if (m_Closed)
                return false;
            // The list is missing until a first parse succeeds. If the parse raises, it stays
            // missing and the reader has no current node.
            if (m_Nodes == nullptr)
            {
                pugi::xml_document document;
                std::string utf8;
                ParseDocument(ReadDocumentText(), document, utf8);
                // The nodes made so far are held in a managed array, where the collector sees
                // them (it does not look into native containers) while the next ones allocate.
                ManagedArray* nodes = NewManagedArray(&XmlReaderNode::s_ManagedClass, 16);
                if (nodes == nullptr)
                    RaiseManagedExceptionByName("System", "OutOfMemoryException", "XmlReader");
                // The number of slots in use, which is also the index of the next free one.
                int32_t made = 0;
                // Appends one entry. The array and the count are captured by reference, because
                // growing replaces the array that the code outside the lambda goes on to use.
                auto add = [&](int32_t type, const char* name, const char* value, pugi::xml_node element) {
                    if (made == nodes->length)
                    {
                        // A managed array has a fixed length, so a full one is replaced by one of
                        // twice the size: 16, 32, 64 and so on.
                        ManagedArray* larger = NewManagedArray(&XmlReaderNode::s_ManagedClass, nodes->length * 2);
                        if (larger == nullptr)
                            RaiseManagedExceptionByName("System", "OutOfMemoryException", "XmlReader");
                        for (int32_t i = 0; i < made; ++i)
                            larger->At<XmlReaderNode*>(i) = nodes->At<XmlReaderNode*>(i);
                        nodes = larger;
                    }
                    auto* node = static_cast<XmlReaderNode*>(AllocateManagedObject(&XmlReaderNode::s_ManagedClass));
                    if (node == nullptr)
                        RaiseManagedExceptionByName("System", "OutOfMemoryException", "XmlReader");
                    node->m_NodeType = type;
                    node->m_Name = NewString(name);
                    node->m_Value = NewString(value);
                    // Counted first because the two arrays need their final length when made. Text
                    // and end entries pass a null element, which has no attributes, and so get
                    // arrays of length 0; GetAttribute relies on the arrays being there.
                    int32_t count = 0;
                    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
                        ++count;
                    node->m_AttributeNames = NewManagedArray(&ManagedCore::g_String, count);
                    node->m_AttributeValues = NewManagedArray(&ManagedCore::g_String, count);
                    int32_t i = 0;
                    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute(), ++i)
                    {
                        // Name and value share an index, which is how GetAttribute goes from one
                        // to the other.
                        node->m_AttributeNames->At<ManagedString*>(i) = NewString(attribute.name());
                        node->m_AttributeValues->At<ManagedString*>(i) = NewString(attribute.value());
                    }
                    nodes->At<XmlReaderNode*>(made++) = node;
                };
                // Depth first, iteratively: a deep document costs no native stack.
                struct Step
                {
                    // A node is stepped on once when entered and, if it is an element with
                    // children, a second time when left.
                    pugi::xml_node node;
                    bool leaving;
                };
                std::vector<Step> pending;
                // Pushed from last to first, so that the first child is on top of the stack and is
                // taken first.
                for (pugi::xml_node child = document.last_child(); child; child = child.previous_sibling())
                    pending.push_back(Step{child, false});
                while (!pending.empty())
                {
                    const Step step = pending.back();
                    pending.pop_back();
                    if (step.leaving)
                    {
                        // Attributes belong to the start entry; the end entry carries just the
                        // name.
                        add(XmlNodeType::EndElement, step.node.name(), "", pugi::xml_node());
                        continue;
                    }
                    if (step.node.type() == pugi::node_element)
                    {
                        add(XmlNodeType::Element, step.node.name(), "", step.node);
                        // <a>x<b/></a> becomes Element a, Text x, Element b, EndElement a. An
                        // element without children, like b here, gets no EndElement.
                        if (step.node.first_child())
                        {
                            // The leaving step goes below the children on the stack, so it is
                            // reached only after the whole subtree has been written out.
                            pending.push_back(Step{step.node, true});
                            for (pugi::xml_node child = step.node.last_child(); child; child = child.previous_sibling())
                                pending.push_back(Step{child, false});
                        }
                    }
                    else if (step.node.type() == pugi::node_pcdata || step.node.type() == pugi::node_cdata)
                        add(XmlNodeType::Text, "", step.node.value(), pugi::xml_node());
                }
                // The work array usually has spare slots at its end. The entries are copied into
                // one of exact size, because Read and CurrentNode take its length as the number of
                // nodes.
                m_Nodes = NewManagedArray(&XmlReaderNode::s_ManagedClass, made);
                for (int32_t i = 0; i < made; ++i)
                    m_Nodes->At<XmlReaderNode*>(i) = nodes->At<XmlReaderNode*>(i);
                // Stands before the first node; the step below then moves to 0.
                m_Index = -1;
            }
            // The index stops at the length and goes no further. With three nodes the calls return
            // true at 0, 1 and 2; the fourth moves to 3 and returns false, as does each one after
            // it.
            if (m_Index < m_Nodes->length)
                ++m_Index;
            return m_Index < m_Nodes->length;
        }

        namespace
        {
            // The one place that decides whether there is a current node. It gives null before the
            // first Read, after the last node and after Close, and the accessors turn that into
            // their neutral results instead of raising.
            XmlReaderNode* CurrentNode(XmlReader* reader)
            {
                if (reader->m_Closed || reader->m_Nodes == nullptr || reader->m_Index < 0 || reader->m_Index >= reader->m_Nodes->length)
                    return nullptr;
                return reader->m_Nodes->At<XmlReaderNode*>(reader->m_Index);
            }
        }

        int32_t XmlReader::get_NodeType()
        {
            XmlReaderNode* node = CurrentNode(this);
            return node != nullptr ? node->m_NodeType : XmlNodeType::None;
        }

        ManagedString* XmlReader::get_Name()
        {
            XmlReaderNode* node = CurrentNode(this);
            // Entries of text have an empty name as well, so an empty result does not mean that
            // there is no current node.
            return node != nullptr ? node->m_Name : NewString("");
        }

        ManagedString* XmlReader::get_Value()
        {
            XmlReaderNode* node = CurrentNode(this);
            // Only text entries carry a value; for an element the text arrives as a separate entry
            // of its own.
            return node != nullptr ? node->m_Value : NewString("");
        }

        ManagedString* XmlReader::GetAttribute(ManagedString* name)
        {
            // The argument is checked first, so a null name raises even when there is no current
            // node.
            if (name == nullptr)
                RaiseManagedArgumentNull("name");
            XmlReaderNode* node = CurrentNode(this);
            if (node == nullptr)
                return nullptr;
            // Null means that the attribute is absent, while an attribute written as x="" returns
            // an empty string. End and text entries have no attributes and always end up at null.
            for (int32_t i = 0; i < node->m_AttributeNames->length; ++i)
                if (ManagedStringView(node->m_AttributeNames->At<ManagedString*>(i)) == ManagedStringView(name))
                    return node->m_AttributeValues->At<ManagedString*>(i);
            return nullptr;
        }

        void XmlReader::Close()
        {
            m_Closed = true;
            // Lets the collector reclaim the nodes; the flag set above keeps Read from building
            // them again.
            m_Nodes = nullptr;
        }

        namespace Serialization
        {
            void XmlSerializer::Ctor(Type* type)
            {
                if (type == nullptr)
                    RaiseManagedArgumentNull("type");
                m_Type = type;
            }

            ManagedObject* XmlSerializer::Deserialize(XmlReader* reader)
            {
                if (reader == nullptr)
                    RaiseManagedArgumentNull("xmlReader");
                // Resolved before the input is touched, so a type without a class raises while the
                // reader's text is still unread.
                ManagedClass* target = GetManagedClassFromSystemType(m_Type);
                if (target == nullptr)
                    RaiseManagedNullReference();
                pugi::xml_document document;
                std::string utf8;
                // Shared with raiseWrapped by reference: whoever calls it must set both first, as
                // they go into the message.
                int32_t line = 0, position = 0;
                // Failures of the document itself reach the script as an InvalidOperationException
                // giving the place, for example "(2, 5)", with the actual cause as its inner
                // exception.
                auto raiseWrapped = [&](ManagedObject* cause) {
                    const std::string message = Format("There is an error in XML document (%d, %d).", line, position).c_str();
                    ManagedObject* wrapper = CreateManagedException(&InvalidOperationException::s_ManagedClass, message.c_str());
                    if (wrapper != nullptr)
                        static_cast<Exception*>(wrapper)->m_InnerException = static_cast<Exception*>(cause);
                    RaiseManagedException(wrapper);
                };
                try
                {
                    // Takes the remaining input directly, without Read and its node list.
                    ParseDocument(reader->ReadDocumentText(), document, utf8);
                }
                catch (const ManagedExceptionThrow& thrown)
                {
                    ManagedObject* cause = thrown.GetException();
                    // Only XML errors are wrapped. Others, such as the ObjectDisposedException of
                    // a closed StringReader, pass through unchanged.
                    if (cause == nullptr || cause->klass != &XmlException::s_ManagedClass)
                        throw;
                    line = static_cast<XmlException*>(cause)->m_LineNumber;
                    position = static_cast<XmlException*>(cause)->m_LinePosition;
                    // The class library reports a missing root at the start of the text.
                    if (line == 0)
                        line = position = 1;
                    raiseWrapped(cause);
                }
                pugi::xml_node root = document.document_element();
                // The root element must be named exactly like the target class, including case.
                // Otherwise the error points at the root's name, and the cause it wraps is again
                // an InvalidOperationException.
                if (std::strcmp(root.name(), target->name) != 0)
                {
                    LineAndPosition(utf8, root.offset_debug(), line, position);
                    const std::string message = Format("<%s xmlns=''> was not expected.", root.name()).c_str();
                    raiseWrapped(CreateManagedException(&InvalidOperationException::s_ManagedClass, message.c_str()));
                }
                ManagedObject* result = AllocateManagedObject(target);
                if (result == nullptr)
                    RaiseManagedExceptionByName("System", "OutOfMemoryException", target->name);
                // Runs only a parameterless constructor declared by the class itself; one found on
                // a parent is passed over. It must run before the fields are filled, so that
                // values from the text replace its defaults and fields without an element keep
                // them.
                if (const ManagedMethod* constructor = FindManagedMethod(target, ".ctor", 0);
                    constructor != nullptr && constructor->declaringClass == target && constructor->function != nullptr)
                    reinterpret_cast<void (*)(void*)>(constructor->function)(result);
                for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling())
                {
                    // Text directly under the root has no field to go to.
                    if (element.type() != pugi::node_element)
                        continue;
                    // Fills public instance fields of type string, inherited ones included, whose
                    // name equals the element's. Elements without such a field are ignored, and a
                    // repeated one overwrites: <Name>a</Name><Name>b</Name> leaves "b". Nested
                    // markup is flattened to its text.
                    for (const ManagedClass* klass = target; klass != nullptr; klass = klass->parent)
                        for (const ManagedField& field : klass->fields)
                            if ((field.flags & 0x7) == kManagedFieldPublic && (field.flags & kManagedFieldStatic) == 0 &&
                                field.type->kind == kManagedTypeString && !field.type->byReference &&
                                std::strcmp(field.name, element.name()) == 0)
                                *reinterpret_cast<ManagedString**>(reinterpret_cast<char*>(result) + field.offset) =
                                    NewString(InnerTextOf(element));
                }
                return result;
            }
        }
    }
}

// These blocks tie the native types to the names managed code knows, with the parent class as last
// argument. Lookups by string, such as "ReadToEnd" in TextReaderReadToEnd, depend on the names
// given here, and ReadToEnd must stay registered as virtual in both readers for the override to be
// reached. XmlReader::ReadDocumentText is left out of its list and so remains a native helper.
ZELKO_BEGIN_MANAGED_CLASS(System::IO::TextReader, CORLIB, "System.IO", "TextReader", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSerializable)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ReadToEnd, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::IO::StringReader, CORLIB, "System.IO", "StringReader", System::IO::TextReader)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Text, kManagedFieldPrivate)
    ZELKO_FIELD(m_Position, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ReadToEnd, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::XmlException, SYSTEM_XML, "System.Xml", "XmlException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_LineNumber, kManagedFieldPrivate)
    ZELKO_FIELD(m_LinePosition, kManagedFieldPrivate)
    ZELKO_METHOD(get_LineNumber, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_LinePosition, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::XPath::XPathException, SYSTEM_XML, "System.Xml.XPath", "XPathException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::XmlNode, SYSTEM_XML, "System.Xml", "XmlNode", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_OwnerDocument, kManagedFieldPrivate)
    ZELKO_FIELD(m_Index, kManagedFieldPrivate)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_FIELD(m_InnerText, kManagedFieldPrivate)
    ZELKO_METHOD(get_Name, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_InnerText, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_OwnerDocument, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SelectSingleNode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::XmlElement, SYSTEM_XML, "System.Xml", "XmlElement", System::Xml::XmlNode)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::XmlAttribute, SYSTEM_XML, "System.Xml", "XmlAttribute", System::Xml::XmlNode)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_AttributeIndex, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::XmlDocument, SYSTEM_XML, "System.Xml", "XmlDocument", System::Xml::XmlNode)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Text, kManagedFieldPrivate)
    ZELKO_FIELD(m_DocumentElement, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(LoadXml, kManagedMethodPublic)
    ZELKO_METHOD(get_DocumentElement, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::XmlReaderNode, SYSTEM_XML, "System.Xml", "XmlReaderNode", ManagedObject)
    ZELKO_FIELD(m_NodeType, kManagedFieldPrivate)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_FIELD(m_Value, kManagedFieldPrivate)
    ZELKO_FIELD(m_AttributeNames, kManagedFieldPrivate)
    ZELKO_FIELD(m_AttributeValues, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::XmlReader, SYSTEM_XML, "System.Xml", "XmlReader", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Input, kManagedFieldPrivate)
    ZELKO_FIELD(m_Nodes, kManagedFieldPrivate)
    ZELKO_FIELD(m_Index, kManagedFieldPrivate)
    ZELKO_FIELD(m_Closed, kManagedFieldPrivate)
    ZELKO_METHOD(Create, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(Read, kManagedMethodPublic)
    ZELKO_METHOD(get_NodeType, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Name, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Value, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetAttribute, kManagedMethodPublic)
    ZELKO_METHOD(Close, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Xml::Serialization::XmlSerializer, SYSTEM_XML, "System.Xml.Serialization", "XmlSerializer", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Type, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Deserialize, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
