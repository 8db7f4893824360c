// The forgiving XML parser behind every XML-based model reader (X3D, NXR,
// qx3, AMF, 3MF, COLLADA): a whole file becomes one Xml_E tree, and the
// reader decides by the root element's name whether the tree is its format.
//
//   Xml_E root = LoadXml(path);              // "root" with nothing in it for a missing file
//   if (root.Name() != "X3D") return GonsA();
//   const Xml_E* scene = root.FindDescendant("Scene");
//
// It is not a validating parser. It knows start, end and empty tags,
// attributes, comments, processing instructions and CDATA sections; a
// "<!DOCTYPE ...>" is read as a tag that is never closed, nesting is not
// checked and nothing is reported: what it cannot read is skipped or read as
// a tag. The five predefined entities and numeric character references are
// decoded in names, values and attribute values (a character code page 932
// cannot hold becomes "_"); other references, including entities a document
// type declaration defines, stay as written. Comments keep their text
// unchanged; a CDATA section's content is text as it stands.
//
// Tree shape: an element's name is the first token of its start tag, its
// value the text between the start tag and its first child element or end
// tag, trimmed at both ends (inner line breaks kept): comments and
// processing instructions in it are passed over and the text on both sides
// joined, and a CDATA section gives its content. Text after a child element
// is passed over. Its attributes are the name=value tokens in the order
// written (blanks around "=" before a quoted value allowed), its children
// the items read up to its end tag. A comment is an element
// named "---" (Xml_E::SetComment), a processing instruction an element named
// by its first word ("xml") with its pseudo-attributes. At the top level the
// last element read is the result: comments and processing instructions
// after it (and blanks) are passed over, and are the result only when no
// element came at all. A "!DOCTYPE" item, which takes every later item as its
// child, gives its last child by the same rule; a file with no item gives an
// element named "root".
//
// The parser works on bytes of code page 932 text: every delimiter it looks
// for lies below 0x40 and so is never the second byte of a double-byte
// character. Work is linear in the text's length on every input; nesting is
// kept to kXmlMaxDepth levels (the readers walk trees level by level):
// deeper elements are read by the same rules, so that the rest of the file
// is read as it would be without the bound, and left out of the tree.
// XmlTooDeepScope counts them for a reader's left-out line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"

// Elements at this depth are kept (the top-level item is at depth 1); those
// below it, and the comments and processing instructions among them, are
// left out of the tree.
inline constexpr size_t kXmlMaxDepth = 10000;

// Counts the elements the parser leaves out of its trees for their depth,
// on this thread, while the scope lives; a scope made inside another counts
// for itself alone, and the outer one goes on when it ends.
//
//   const XmlTooDeepScope tooDeep;
//   GonsA model = reader(context);           // parses XML
//   TellLeftOut(tooDeep.Line(), context, !model.empty());
class XmlTooDeepScope {
 public:
  XmlTooDeepScope();
  ~XmlTooDeepScope();
  XmlTooDeepScope(const XmlTooDeepScope&) = delete;
  XmlTooDeepScope& operator=(const XmlTooDeepScope&) = delete;

  // The elements left out since the scope began.
  uint64_t Count() const;
  // "left out (elements nested deeper than 10000 levels are not read):
  // 3 elements"; empty when none was left out.
  Text Line() const;

 private:
  uint64_t outer_;
};

// The text DecodeText makes of the bytes, as a view: bytes that decoding
// leaves as they are (DecodedInPlace) are their own text and are not
// copied; any others are decoded into held, which the view then shows.
std::string_view XmlTextView(const Bytes& bytes, Text& held);

// ParseXml of the file's text as ReadTextFile decodes it (byte-order mark or
// content test; the declared encoding is not consulted).
Xml_E LoadXml(const Text& path);

// Lets a reader take the children of some elements as they are completed,
// instead of the tree holding them all (the millions of vertices and
// triangles of a big mesh): ParseXml offers every element it adds to an
// element of the tree, after the element's own children, in document order.
class XmlTaker {
 public:
  virtual ~XmlTaker() = default;
  // True when the taker took the child: it is not added to the parent. A
  // taker may also shrink the child and answer false, so that a smaller
  // element takes its place. The parent is still open (its later children
  // and end tag are to come).
  virtual bool Take(Xml_E& child, Xml_E& parent) = 0;
  // Offered before the parser reads a child of parent whose tag starts at
  // text[at] (a "<"): a taker that reads the whole child itself, or a run
  // of children in a row (with only text between them), giving what the
  // parser and Take would have given, answers the position of the last
  // child's last character (the ">" of its empty tag or end tag); npos
  // leaves the child to the parser. The taker may add children to parent.
  // Lets the long runs of small elements of a big mesh go by without a tree
  // node each.
  virtual size_t TakeText(std::string_view text, size_t at, Xml_E& parent);
};

// The runs of a list a taker keeps beside the tree: each run of elements
// taken in a row from one parent stands in the tree as one childless marker
// element whose value is the run's number. The markers' name holds 64
// random bits drawn per list, so that no element of a file (whose names can
// be anything) passes for one.
class XmlTakenRuns {
 public:
  // A run of the list: [begin, end).
  struct Run {
    size_t begin = 0, end = 0;
  };
  XmlTakenRuns();
  // The list grew by count elements to size, taken as parent's next
  // children in a row: the run of the parent's last child grows, or a new
  // run starts with a marker.
  void Extend(Xml_E& parent, size_t size, size_t count = 1);
  // The run a marker stands for; null for any other element.
  const Run* Of(const Xml_E& e) const;
  // The markers' name.
  const Text& Mark() const { return mark_; }

 private:
  Text mark_;
  std::vector<Run> runs_;
  Text lastValue_;  // the last run's marker value
};

// A tag in its plain form, which ParseXmlTag reads as written: a name and
// attributes, each after blanks as name="value" or name='value', no "&"
// anywhere, no "<" or ">" inside, nothing after a closing quote but a blank,
// "/" or ">"; an empty tag ends in "/" (blanks around it allowed).
struct XmlPlainTag {
  static constexpr size_t kMaxAttributes = 16;
  std::string_view name;
  std::string_view attributeNames[kMaxAttributes];
  std::string_view attributeValues[kMaxAttributes];
  size_t attributeCount = 0;
  bool empty = false;  // an empty tag ("<name/>")
};

// The plain tag at text[at] (a "<"): the position of its ">", or npos when
// the tag is not plain (or has more than kMaxAttributes attributes).
size_t ReadPlainTag(std::string_view text, size_t at, XmlPlainTag& tag);
// The text from at up to the next "<", trimmed as the parser trims an
// element's value: the position of that "<", or npos when there is none or
// the text holds a "&". It is the element's whole value only when an end
// tag or an element's tag begins there: a comment, a processing instruction
// or a CDATA section does not end a value.
size_t ReadPlainValue(std::string_view text, size_t at, std::string_view& value);
// Blanks, then "</name>" exactly: the position of its ">", else npos.
size_t ReadPlainEndTag(std::string_view text, size_t at, std::string_view name);
// Blanks from at: the position after them.
size_t SkipXmlBlanks(std::string_view text, size_t at);

// Big values left in the text instead of copied into the tree (the
// million-number lists of big meshes): with a table, ParseXml gives every
// attribute value and element value of at least MinBytes() bytes that has
// nothing to decode (no "&") a short stand-in, and the table gives the text
// back; so does an element's text that is one CDATA section without "&".
// Text joined from pieces (around a comment) is copied. The text must
// outlive the table's use.
//
//   XmlTextValues values;
//   const Xml_E root = ParseXml(text, nullptr, &values);
//   std::string_view points = values.Of(*coordinate.FindAttributeValue("point"));
class XmlTextValues {
 public:
  explicit XmlTextValues(size_t minBytes = size_t{1} << 16);
  size_t MinBytes() const { return minBytes_; }
  // The value as ParseXml without the table gives it: the text a stand-in
  // of this table stands for, else the value itself. A stand-in starts with
  // a key drawn at random for each table, so no text of a file can pass for one.
  std::string_view Of(std::string_view value) const;
  // Whether the parser leaves this value (an attribute's, unquoted, or an
  // element's, trimmed) in the text.
  bool Keeps(std::string_view raw) const;
  // The stand-in of a value the parser leaves in the text.
  Text StandIn(std::string_view raw);

 private:
  size_t minBytes_;
  Text key_;
  std::vector<std::string_view> views_;
};

// The top-level items of the text and the root rule above; with a taker, the
// tree lacks what it took; with a table of values, big values are stand-ins.
Xml_E ParseXml(std::string_view text, XmlTaker* taker = nullptr, XmlTextValues* values = nullptr);

// One top-level item from the "<" at position, under the "import xml ..."
// meter; position is left on the last character consumed (unchanged when
// nothing could be read there: an unterminated comment or processing
// instruction, or a "<" without a later ">").
Xml_E ImportXml(std::string_view text, size_t& position);

// One tag's inner text (without the angle brackets) as an element: the first
// token is the name, every later token holding "=" an attribute (value
// unquoted once), and so is a name followed by "=" and a quoted value with
// blanks between them; other tokens without "=" are ignored. Empty for
// "?...?" and "!--...--".
Xml_E ParseXmlTag(std::string_view tag);

// The tokens of a tag's inner text: white space and "/" separate them outside
// quotes; a quoted run (quotes kept) belongs to the token around it, and an
// unclosed quote runs to the end. Nothing is decoded.
TextList SplitXmlTag(std::string_view tag);

// The quoted run starting at position (quotes included); position moves to
// the closing quote, or to the end of the text when there is none. Empty,
// with position unchanged, when the character there is not the quote.
Text ReadQuotedRun(std::string_view text, char quote, size_t& position);

// The name of the next tag at or after position: the text after its "<" up to
// a blank, tab, CR, LF, "/" or ">". Empty for an end tag and when no "<" follows.
Text ReadTagName(std::string_view text, size_t position);

// Moves position to the next c at or after it; false, position unchanged,
// when there is none.
bool FindCharFrom(std::string_view text, size_t& position, char c);

// &amp; &lt; &gt; &quot; &apos; and &#N; &#xH; decoded; anything else as written.
Text DecodeXmlReferences(std::string_view text);
