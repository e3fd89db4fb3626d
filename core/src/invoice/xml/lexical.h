// The bounded XML loader: the one way the library's own code turns text into a tree.
//
// `document_with_limits` refuses, with an XmlError, anything the library does not
// accept: text longer than the byte bound, too many elements, nesting deeper than the
// depth bound (never more than 128), a tree with more nodes than the node bound, any
// document type declaration, an XML version other than 1.0, a declared encoding other
// than UTF-8, undeclared prefixes, two attributes with one expanded name, and every
// well-formedness fault. It stops at the first fault met in document order, before the
// tree grows past any bound. The size check costs nothing and comes first.
//
// `stream_events` reads a fragment the other way, as a stream of events in Expat's plain
// (non-namespace) mode, for the signed-properties canonicaliser, which does its own
// namespace bookkeeping: qualified names and xmlns attributes arrive as written, line ends
// in text, comments and attribute values already normalised and references resolved.
//
// Each thread keeps its Expat parser (with its input buffer, within the thread's budget of
// kept memory, kept_memory.h) and the loader's working memory (not after a text over 256 KiB)
// from one load to the next, and up to 64 KiB of small blocks the parser freed, so that a
// thread loading invoice after invoice does not allocate them again; a load never sees
// anything of the one before.
//
// Thread safety: reentrant; loads of different texts may run at the same time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invoice/xml/document.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/xml_error.h"
#include "result.h"

namespace zerqana::xml::lexical {

// Loads `text` (UTF-8) under `limits`. The returned tree owns its names and texts;
// only Document::source() refers back to `text`.
Result<Document, XmlError> document_with_limits(std::string_view text, const XmlLimits& limits);
// The same, building the tree in the arenas of `reuse` (cleared first), whose capacity
// the returned tree keeps: a caller that loads one text after another hands the previous
// tree back in and allocates nothing once the arenas are large enough.
Result<Document, XmlError> document_reusing(std::string_view text, const XmlLimits& limits, Document reuse);

// The first capacities a load of `text` gives the tree's arrays, before the text is read:
// for a text shorter than kCountedMarkupBytes a typical invoice's density, for a longer one
// the most nodes and elements its markup allows (counted in one pass; attributes one per
// element), so that an accepted text's tree never outgrows them. Never more than the bounds
// of `limits` let a load hold, nor than a well-formed text of the same length holds: a node
// for every 2.5 bytes, an element for every 4, an attribute for every 5. A tree that needs
// more still grows.
inline constexpr std::size_t kCountedMarkupBytes = std::size_t{64} << 10;
struct ArrayCapacities {
  std::size_t nodes = 0;  // the document node included
  std::size_t elements = 0;
  std::size_t attributes = 0;
};
ArrayCapacities first_capacities(std::string_view text, const XmlLimits& limits);

// A tree the calling thread keeps from one load to the next, for callers that load text
// after text and are done with each tree before the next: the arenas keep their capacity,
// so loading allocates nothing once they are large enough. A ScratchTree takes one of the
// thread's kept trees (or an empty one) and hands it back, emptied, when it goes; a few are
// kept, within the thread's budget of kept memory (kept_memory.h). Any number may be alive
// at once.
//
// Thread safety: a ScratchTree belongs to the thread that made it.
class ScratchTree {
 public:
  ScratchTree();
  ~ScratchTree();
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  // Loads `text` as document_with_limits does; the text must outlive the tree's use. After
  // a failure the tree is empty.
  Result<void, XmlError> load(std::string_view text, const XmlLimits& limits);
  const Document& tree() const noexcept { return tree_; }

 private:
  Document tree_;
};

// The receiver of `stream_events`. Each call returns false to stop the stream there.
class EventHandler {
 public:
  using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

  // A start tag or an empty-element tag (then no end_element follows): the qualified name
  // and the attributes, namespace declarations included, in source order.
  virtual bool start_element(std::string_view qualified_name, const Attributes& attributes,
                             bool empty_element) = 0;
  virtual bool end_element(std::string_view qualified_name) = 0;
  // Character data, in pieces of any size; inside a CDATA section between its two calls.
  virtual bool text(std::string_view chunk) = 0;
  virtual bool cdata_start() = 0;
  virtual bool cdata_end() = 0;
  // The comment's text (between "<!--" and "-->").
  virtual bool comment(std::string_view text) = 0;
  // A processing instruction as its source bytes, from "<?" to "?>".
  virtual bool processing_instruction(std::string_view source) = 0;
  // An XML declaration or a document type declaration.
  virtual bool document_event() = 0;

 protected:
  ~EventHandler() = default;
};

// Streams `fragment` (UTF-8) to `handler`. Success when the fragment was read to its end or
// the handler stopped it; else Expat's error text.
Result<void, std::string> stream_events(std::string_view fragment, EventHandler& handler);

}  // namespace zerqana::xml::lexical
