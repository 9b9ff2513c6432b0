#pragma once
// The class library's XML, over pugixml: a text reader over a string, an XML reader over a text
// reader, a serializer that fills a plain object's public string fields from the child elements
// of the document's root, and a document whose nodes answer their inner text and select one node
// by an XPath text. A document keeps its text and nothing native: each selection parses it again,
// so no native memory waits for a finalizer. Malformed XML raises XmlException (the serializer
// wraps it in InvalidOperationException, as the class library does) with the line and position;
// a bad XPath raises XPathException. Managed C++ classes on the runtime's rules; an object is used
// by one thread at a time.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace System
{
    namespace IO
    {
        // Readers override ReadToEnd; the base has nothing to read.
        struct TextReader : ManagedObject
        {
            void Ctor() {}
            ManagedString* ReadToEnd();
            ZELKO_MANAGED_CLASS();
        };

        // Reads its string from the current position; a null string raises ArgumentNullException.
        struct StringReader : TextReader
        {
            ManagedString* m_Text;
            int32_t m_Position;

            void Ctor(ManagedString* text);
            ManagedString* ReadToEnd();
            ZELKO_MANAGED_CLASS();
        };

        // The reader's override (a null reader raises NullReferenceException).
        ManagedString* TextReaderReadToEnd(TextReader* reader);
    }

    namespace Xml
    {
        struct XmlException : SystemException
        {
            int32_t m_LineNumber;
            int32_t m_LinePosition;

            int32_t get_LineNumber() { return m_LineNumber; }
            int32_t get_LinePosition() { return m_LinePosition; }
            ZELKO_MANAGED_CLASS();
        };

        namespace XPath
        {
            struct XPathException : SystemException
            {
                ZELKO_MANAGED_CLASS();
            };
        }

        struct XmlDocument;

        // A node of a loaded document, known by its position in document order (0 the document
        // itself). Its name and inner text are taken when the node is made.
        struct XmlNode : ManagedObject
        {
            XmlDocument* m_OwnerDocument;
            int32_t m_Index;
            ManagedString* m_Name;
            ManagedString* m_InnerText; // the text of every text node below, in document order

            ManagedString* get_Name() { return m_Name; }
            ManagedString* get_InnerText() { return m_InnerText; }
            XmlDocument* get_OwnerDocument() { return m_OwnerDocument; }
            // The first node the path selects from this node, or null. A null path raises
            // ArgumentNullException, a malformed one XPathException.
            XmlNode* SelectSingleNode(ManagedString* xpath);
            ZELKO_MANAGED_CLASS();
        };

        struct XmlElement : XmlNode
        {
            ZELKO_MANAGED_CLASS();
        };

        // Known by its element's position and its own among the element's attributes.
        struct XmlAttribute : XmlNode
        {
            int32_t m_AttributeIndex;
            ZELKO_MANAGED_CLASS();
        };

        // A document: empty until LoadXml; a failed load keeps what was loaded before.
        struct XmlDocument : XmlNode
        {
            ManagedString* m_Text;
            XmlElement* m_DocumentElement;

            void Ctor();
            void LoadXml(ManagedString* xml);
            XmlElement* get_DocumentElement() { return m_DocumentElement; }
            ZELKO_MANAGED_CLASS();
        };

        // The kinds of node a reader stops at, in the class library's numbering.
        struct XmlNodeType
        {
            static constexpr int32_t None = 0;
            static constexpr int32_t Element = 1;
            static constexpr int32_t Text = 3;
            static constexpr int32_t EndElement = 15;
        };

        // One node a reader stops at: its kind, name, text and attributes (names and values in
        // document order).
        struct XmlReaderNode : ManagedObject
        {
            int32_t m_NodeType;
            ManagedString* m_Name;
            ManagedString* m_Value;
            ManagedArray* m_AttributeNames;  // ManagedString* elements
            ManagedArray* m_AttributeValues; // ManagedString* elements
            ZELKO_MANAGED_CLASS();
        };

        // Reads a whole document from its text reader on first use. Read steps through its
        // nodes in document order: each element's start (an empty element has no end), its
        // texts, then its end. A document that is not well formed raises XmlException at the
        // first Read; a closed reader reads nothing more.
        struct XmlReader : ManagedObject
        {
            IO::TextReader* m_Input;
            ManagedArray* m_Nodes; // XmlReaderNode* elements, made by the first Read
            int32_t m_Index;
            bool m_Closed;

            static XmlReader* Create(IO::TextReader* input);
            // The rest of the input; a reader without input raises NullReferenceException.
            ManagedString* ReadDocumentText();
            // Moves to the next node: false at the end.
            bool Read();
            int32_t get_NodeType();
            // The element's name ("" for a text or before the first Read).
            ManagedString* get_Name();
            ManagedString* get_Value();
            // The current element's attribute of the name (compared ordinally), or null.
            ManagedString* GetAttribute(ManagedString* name);
            void Close();
            ZELKO_MANAGED_CLASS();
        };

        namespace Serialization
        {
            // Makes an object of its type from a document whose root element has the type's name:
            // each public instance string field takes the inner text of the last child element of
            // its name (fields without one stay as the constructor left them, other elements are
            // ignored). Any failure raises InvalidOperationException "There is an error in XML
            // document (line, position)." with the cause as its inner exception.
            struct XmlSerializer : ManagedObject
            {
                Type* m_Type;

                void Ctor(Type* type);
                ManagedObject* Deserialize(XmlReader* reader);
                ZELKO_MANAGED_CLASS();
            };
        }
    }
}
