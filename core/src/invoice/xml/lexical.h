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
// Thread safety: reentrant; loads of different texts may run at the same time.
#pragma once

#include <string_view>

#include "invoice/xml/document.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/xml_error.h"
#include "result.h"

namespace zerqana::xml::lexical {

// Loads `text` (UTF-8) under `limits`. The returned tree owns its names and texts;
// only Document::source() refers back to `text`.
Result<Document, XmlError> document_with_limits(std::string_view text, const XmlLimits& limits);

}  // namespace zerqana::xml::lexical
