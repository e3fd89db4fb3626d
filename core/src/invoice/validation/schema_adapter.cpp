// The Xerces-C side of the schema stage: compiling the built-in set once for the process
// and streaming a document through it with the decimal guard attached.
//
// Why things are set up the way they are:
// - The set is compiled once into a grammar pool that is then locked, and every thread
//   reads it through a parser of its own. Xerces fills some parts of a grammar in lazily
//   on first use (content models and their display forms); the compile fills them all in
//   before the pool is shared, so that validating threads only ever read it.
// - The guard needs, for each element, whether its type is one of the four CCTS numeric
//   types or derives from one. That depends only on the element's declaration (or on an
//   xsi:type naming a type of the set), so it is worked out once per declaration when
//   the set is compiled; validation looks the declaration up and reads no type
//   information from the validator while it runs.
// - Each thread's parser reports to an advanced document handler, which sees Xerces'
//   own names, declarations and attribute lists without the SAX2 layer building strings
//   for them; names are turned into UTF-8 only for the elements whose content is checked.
// - The document element is valid when it is declared and the run saw no error. Xerces'
//   own view of its validity is not asked for: Xerces marks an element invalid, without
//   reporting anything, when it meets again an element name it found no declaration for
//   (a stand-in), or attributes on such an element, in content it assesses laxly, and
//   passes that up to the document element. Lax content without declaration leaves
//   validity alone (XML Schema, and the validators of other platforms agree); such content
//   where the schema does not allow it is reported as an error all the same (by the
//   parent's content model, or by a strict wildcard).
// - The entity resolver serves the built-in table only; default resolution, schema
//   location hints and external DTDs are switched off, so no document can make the
//   validator open a file or a URL.
// - Each thread's parser works in memory of its own (ParserMemory) that keeps the blocks
//   a parse gives back for the next one, instead of a few hundred heap calls per document.
// - Xerces replaces a rejected xsi:type by the declared type, so the guard resolves
//   xsi:type itself against the compiled set, as the rule requires.
// - Xerces files a stand-in declaration for every element name without a declaration in
//   a table of its own that never grows, hashed on the local name alone, and looks each
//   such element up in it: a document of many distinct undeclared names (which the lax
//   extension content allows) would cost time quadratic in their number. A run stops at
//   kMaxUndeclaredNames of them with a capacity error, as the loader does at its bounds.
// - Xerces hashes an element's namespace name to find its grammar at every element; a run
//   stops at kMaxNamespaceNameChars of namespace names over its elements and attributes.
#include "invoice/validation/schema_adapter.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/framework/psvi/XSElementDeclaration.hpp>
#include <xercesc/framework/psvi/XSModel.hpp>
#include <xercesc/framework/psvi/XSTypeDefinition.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/RefHash3KeysIdPool.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>
#include <xercesc/validators/common/GrammarResolver.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>
#include <xercesc/validators/schema/SchemaValidator.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <new>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "crypto/openssl_start.h"
#include "invoice/validation/decimal_guard.h"
#include "invoice/validation/parser_memory.h"
#include "invoice/validation/schemas.h"
#include "utf8.h"
#include "thread_cache.h"

namespace zerqana::validation {
namespace {

namespace xc = XERCES_CPP_NAMESPACE;

constexpr std::u16string_view kXsdNamespace = u"http://www.w3.org/2001/XMLSchema";
constexpr char16_t kXsiNamespace16[] = u"http://www.w3.org/2001/XMLSchema-instance";
constexpr std::u16string_view kXmlNamespace16 = u"http://www.w3.org/XML/1998/namespace";
constexpr std::u16string_view kXmlnsNamespace16 = u"http://www.w3.org/2000/xmlns/";
constexpr std::u16string_view kXmlns = u"xmlns";
static_assert(std::u16string_view(kXsiNamespace16).size() == kXsiNamespaceUri.size());
// What a thread's handler keeps of its namespace bindings' text from one run to the next;
// a document's bindings are a few hundred characters.
constexpr std::size_t kKeptBindingChars = 4'096;
// The compiled set keeps every namespace name a document declares that the set does not
// know, for the set's lifetime, in a pool all threads share (a copy of the name and an
// entry, about this much a name); once they pass kMaxAddedUriBytes the set is compiled
// anew and the old one freed when the last thread using it moves on.
constexpr std::uint64_t kKeptBytesPerChar = 3;
constexpr std::uint64_t kPoolBytesPerName = 128;
constexpr std::uint64_t kMaxAddedUriBytes = std::uint64_t{32} << 20;
// Base-type chains in the UBL set are a handful of steps; this only stops a cycle.
constexpr int kMaxDerivationSteps = 64;
// The short code of every error the validator reports.
constexpr std::string_view kIssueCode = "xsd";
constexpr char16_t kDocumentId[] = u"";

std::atomic<std::uint64_t> g_compiles{0};
std::atomic<std::uint64_t> g_validators{0};
std::atomic<std::uint64_t> g_adapter_ids{0};

// Each location once, in the order first asked for: every compile asks for the same ones,
// and a process may compile many times.
std::mutex g_requests_mutex;
std::vector<std::string>& requests() {
  static auto* list = new std::vector<std::string>();  // kept for the process
  return *list;
}
void record_request(std::string location) {
  std::lock_guard lock(g_requests_mutex);
  std::vector<std::string>& list = requests();
  if (std::find(list.begin(), list.end(), location) == list.end()) list.push_back(std::move(location));
}

// Xerces-C's own panic handler ends the process; this one throws, so that a platform that
// cannot start (no memory for its transcoders or static data) fails the call instead.
class ThrowingPanicHandler final : public xc::PanicHandler {
 public:
  void panic(const xc::PanicHandler::PanicReasons reason) override {
    throw std::runtime_error(std::string("XML platform failure: ") + xc::PanicHandler::getPanicReasonString(reason));
  }
};

void ensure_platform() {
  // Initialised once for the process and never terminated: other threads may still
  // hold validators when any one caller is done. Xerces-C counts itself initialised
  // before the work that can fail, and neither a second start nor its Terminate copes
  // with what a failed start leaves, so a start that failed (no memory for its
  // transcoders or static data) is not tried again.
  static std::once_flag once;
  static bool failed = false;
  std::call_once(once, [] {
    // Kept for the process, like the platform that holds it.
    static ThrowingPanicHandler& panic_handler = *new ThrowingPanicHandler();
    // Xerces-C's start starts libcurl for its net accessor, and with it OpenSSL (through
    // libssh2): the library's own start comes first, without OpenSSL's exit handler.
    crypto::start_openssl();
    try {
      xc::XMLPlatformUtils::Initialize(xc::XMLUni::fgXercescDefaultLocale, nullptr, &panic_handler);
    } catch (...) {
      failed = true;
    }
  });
  // Like every exception, answered at the C interface as code 9 "internal operation panicked".
  if (failed) throw std::runtime_error("the XML platform could not start");
}

std::u16string_view view(const XMLCh* s) {
  return s == nullptr ? std::u16string_view() : std::u16string_view(s);
}

std::string utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  append_utf16_as_utf8(out, s);
  return out;
}

std::string utf8(const XMLCh* s) { return utf8(view(s)); }

std::u16string utf16(std::string_view s) {
  if (s.empty()) return {};
  xc::TranscodeFromStr t(reinterpret_cast<const XMLByte*>(s.data()), s.size(), "UTF-8");
  return std::u16string(t.str(), t.length());
}

// Compares a Xerces string with an ASCII text without converting it.
bool equals(const XMLCh* a, std::string_view b) {
  if (a == nullptr) return b.empty();
  std::size_t i = 0;
  for (; i < b.size(); ++i) {
    if (a[i] != static_cast<XMLCh>(static_cast<unsigned char>(b[i]))) return false;
  }
  return a[i] == 0;
}

bool is_xml_space(XMLCh c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view strip_xml_space(std::u16string_view v) {
  while (!v.empty() && is_xml_space(v.front())) v.remove_prefix(1);
  while (!v.empty() && is_xml_space(v.back())) v.remove_suffix(1);
  return v;
}

// A name the bounded loader reads the same way as the validator: ASCII only, so that the
// two parsers' tables of name characters cannot differ on it, and no colon (the validator
// has already split prefix from local part, so a colon here means a name that is not a
// plain qualified name).
bool plain_name_part(const XMLCh* s) {
  if (s == nullptr) return true;
  for (; *s != 0; ++s) {
    if (*s >= 0x80 || *s == u':') return false;
  }
  return true;
}

// RFC 3986 reference resolution, as far as schema locations need it: an absolute
// location stands as it is; a relative one is joined to the directory of the base and
// its dot segments are removed.
std::string resolve_location(const std::string& location, const std::string& base) {
  bool absolute = location.starts_with('/') || location.find(':') != std::string::npos;
  if (absolute || base.empty()) return location;
  std::string joined = base.substr(0, base.rfind('/') + 1) + location;
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= joined.size()) {
    std::size_t to = joined.find('/', from);
    if (to == std::string::npos) to = joined.size();
    std::string seg = joined.substr(from, to - from);
    if (seg == "..") {
      if (out.size() > 1) out.pop_back();
    } else if (seg != ".") {
      out.push_back(std::move(seg));
    }
    from = to + 1;
  }
  std::string result;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i) result += '/';
    result += out[i];
  }
  return result;
}

SchemaIssue issue_from(const xc::SAXParseException& e) {
  SchemaIssue issue;
  issue.code = std::string(kIssueCode);
  issue.message = utf8(e.getMessage());
  issue.file = utf8(e.getSystemId());
  issue.line = e.getLineNumber();
  issue.column = e.getColumnNumber();
  return issue;
}

std::string display(const SchemaIssue& issue) {
  std::string out = issue.message;
  if (issue.line != 0) {
    out += " at " + issue.file + ":" + std::to_string(issue.line) + ":" +
           std::to_string(issue.column);
  }
  return out;
}

// Serves the built-in texts to Xerces, and nothing else.
class BundledResolver final : public xc::XMLEntityResolver {
 public:
  xc::InputSource* resolveEntity(xc::XMLResourceIdentifier* id) override {
    std::string location = resolve_location(utf8(id->getSystemId()), utf8(id->getBaseURI()));
    record_request(location);
    Result<std::string, std::string> text = schemas::BundledLoader().load(location);
    if (!text) {
      refused_.push_back(location);
      return nullptr;  // default resolution is off, so Xerces reports a failed load
    }
    // Xerces reads the buffer while it builds the grammar; keep it until compile ends.
    held_.push_back(std::move(*text));
    ids_.push_back(utf16(location));
    const std::string& held = held_.back();
    return new xc::MemBufInputSource(reinterpret_cast<const XMLByte*>(held.data()), held.size(),
                                     ids_.back().c_str(), false);
  }
  const std::vector<std::string>& refused() const { return refused_; }

 private:
  std::deque<std::string> held_;
  std::deque<std::u16string> ids_;
  std::vector<std::string> refused_;
};

// Collects the errors of a compile.
class CompileErrors final : public xc::ErrorHandler {
 public:
  void warning(const xc::SAXParseException&) override {}
  void error(const xc::SAXParseException& e) override { errors.push_back(issue_from(e)); }
  void fatalError(const xc::SAXParseException& e) override { errors.push_back(issue_from(e)); }
  void resetErrors() override {}
  std::vector<SchemaIssue> errors;
};

// Sets the features every parser over the built-in set uses.
void configure(xc::SAX2XMLReaderImpl& p, xc::XMLEntityResolver* resolver) {
  p.setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, true);
  p.setFeature(xc::XMLUni::fgSAX2CoreValidation, true);
  p.setFeature(xc::XMLUni::fgXercesDynamic, false);
  p.setFeature(xc::XMLUni::fgXercesSchema, true);
  p.setFeature(xc::XMLUni::fgXercesHandleMultipleImports, true);
  p.setFeature(xc::XMLUni::fgXercesLoadSchema, false);
  p.setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
  p.setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
  p.setFeature(xc::XMLUni::fgXercesUseCachedGrammarInParse, true);
  p.setFeature(xc::XMLUni::fgXercesCacheGrammarFromParse, false);
  p.setXMLEntityResolver(resolver);
}

// What the guard needs of one element declaration of the set.
struct DeclFacts {
  // The declaration's type is, or derives from, one of the four CCTS numeric types.
  bool decimal_typed = false;
  // Whether the declared type admits a decimal-typed xsi:type (decimal-typed, anyType or
  // anySimpleType); absent when the declaration names no type.
  std::optional<bool> admits_decimal;
  // The declaration's local name is plain (plain_name_part).
  bool plain_name = true;
};

// Element declarations by address, in one flat table: looked up once per element.
class DeclTable {
 public:
  void build(const std::vector<std::pair<const void*, DeclFacts>>& entries) {
    std::size_t size = 16;
    while (size < entries.size() * 2) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    for (const auto& [key, facts] : entries) {
      std::size_t i = hash(key);
      while (slots_[i].key != nullptr) i = (i + 1) & mask_;
      slots_[i] = Slot{key, facts};
    }
  }
  const DeclFacts* find(const void* key) const {
    for (std::size_t i = hash(key);; i = (i + 1) & mask_) {
      if (slots_[i].key == key) return &slots_[i].facts;
      if (slots_[i].key == nullptr) return nullptr;
    }
  }

 private:
  struct Slot {
    const void* key = nullptr;
    DeclFacts facts;
  };
  std::size_t hash(const void* key) const {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    return static_cast<std::size_t>((v >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask_;
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace

std::atomic<std::uint64_t> g_live_sets{0};

struct Adapter::Impl {
  Impl() { g_live_sets.fetch_add(1, std::memory_order_relaxed); }
  ~Impl() {
    pool.reset();
    g_live_sets.fetch_sub(1, std::memory_order_relaxed);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  std::uint64_t id = 0;
  std::array<TypeKey, 4> keys;
  std::unique_ptr<xc::XMLGrammarPool> pool;
  xc::XSModel* model = nullptr;  // owned by the pool
  DeclTable decls;
  // Whether any element declaration of the set is nillable (none of UBL's is).
  bool any_nillable = false;
  // The set's schema grammars, each with its name as the set's namespace table holds it,
  // lent to a parser's own table for each run (see GrammarLoan).
  std::vector<std::pair<const XMLCh*, xc::Grammar*>> lendable;
  // Every namespace name met by the validators of the set, owned by the pool: the set's
  // own, then (numbered on from them) each name a document declared that the set did not
  // know, kept for the set's lifetime.
  xc::XMLStringPool* uris = nullptr;
  // How many of those names have been counted, and the memory counted so far (estimated).
  mutable std::mutex added_mutex;
  mutable std::atomic<unsigned int> counted_uris{0};
  mutable std::atomic<std::uint64_t> added_uri_bytes{0};

  // Counts the names the pool gained since the last count.
  void count_added_uris() const {
    const unsigned int now = uris->getStringCount();
    if (now <= counted_uris.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(added_mutex);
    std::uint64_t bytes = 0;
    unsigned int counted = counted_uris.load(std::memory_order_relaxed);
    for (; counted < now; ++counted) {
      bytes += kKeptBytesPerChar * view(uris->getValueForId(counted + 1)).size() + kPoolBytesPerName;
    }
    counted_uris.store(counted, std::memory_order_relaxed);
    added_uri_bytes.fetch_add(bytes, std::memory_order_relaxed);
  }

  // Whether a type is one of the four CCTS numeric types or derives from one of them.
  bool decimal_typed(const xc::XSTypeDefinition* type) const {
    const xc::XSTypeDefinition* t = type;
    for (int step = 0; t != nullptr && step < kMaxDerivationSteps; ++step) {
      for (const TypeKey& key : keys) {
        if (equals(t->getNamespace(), key.namespace_uri) && equals(t->getName(), key.local_name)) return true;
      }
      const xc::XSTypeDefinition* base = const_cast<xc::XSTypeDefinition*>(t)->getBaseType();
      if (base == t) break;  // anyType is its own base
      t = base;
    }
    return false;
  }

  static bool is_any_type(const xc::XSTypeDefinition* t) {
    auto* type = const_cast<xc::XSTypeDefinition*>(t);
    return view(type->getNamespace()) == kXsdNamespace &&
           (equals(type->getName(), "anyType") || equals(type->getName(), "anySimpleType"));
  }

  // The type definition an xsi:type value names in the compiled set, or null.
  const xc::XSTypeDefinition* type_named(std::u16string_view ns, std::u16string_view local) const {
    std::u16string l(local);
    std::u16string n(ns);
    return model->getTypeDefinition(l.c_str(), n.empty() ? nullptr : n.c_str());
  }

  // The guard's facts of a declaration of the set, as the validator's post-schema-
  // validation view shows them: the declaration's own type (the validator's type for the
  // element when no xsi:type applies), and the declared type for the xsi:type check.
  DeclFacts facts_of(xc::SchemaElementDecl& decl) const {
    auto* xs_decl = static_cast<xc::XSElementDeclaration*>(model->getXSObject(&decl));
    xc::XSTypeDefinition* type = nullptr;
    if (decl.getComplexTypeInfo() != nullptr) {
      type = static_cast<xc::XSTypeDefinition*>(model->getXSObject(decl.getComplexTypeInfo()));
    } else if (decl.getDatatypeValidator() != nullptr) {
      type = static_cast<xc::XSTypeDefinition*>(model->getXSObject(decl.getDatatypeValidator()));
    }
    if (type == nullptr && xs_decl != nullptr) type = xs_decl->getTypeDefinition();
    DeclFacts facts;
    facts.plain_name = plain_name_part(decl.getBaseName());
    facts.decimal_typed = decimal_typed(type);
    if (xs_decl != nullptr && xs_decl->getTypeDefinition() != nullptr) {
      const xc::XSTypeDefinition* declared = xs_decl->getTypeDefinition();
      facts.admits_decimal = decimal_typed(declared) || is_any_type(declared);
    }
    return facts;
  }
};

namespace {

// Xerces-C files a grammar's element declarations in a table of 109 chains that never
// grows, and looks one up for every start tag (twice for a reference: first in the scope of
// the enclosing type). UBL's basic-components namespace alone declares about a thousand
// elements, so every lookup walked chains of about ten, each link a string comparison and,
// often, a cache miss. Once compiled, each large table is re-filed into one sized to what
// it holds, with the same keys and the same declarations under the same ids (the validator
// finds declarations by id as well). The table is a private member of the grammar, reached
// through explicit instantiation, which may name private members; it is checked against
// the installed headers at compile time.
using XercesDeclTable = xc::RefHash3KeysIdPool<xc::SchemaElementDecl>;
template <typename Tag, typename Tag::type Member>
struct Reach {
  friend typename Tag::type member(Tag) { return Member; }
};
struct GrammarElemDecls {
  using type = XercesDeclTable* xc::SchemaGrammar::*;
  friend type member(GrammarElemDecls);
};
struct TableAdopts {
  using type = bool XercesDeclTable::*;
  friend type member(TableAdopts);
};
template struct Reach<GrammarElemDecls, &xc::SchemaGrammar::fElemDeclPool>;
template struct Reach<TableAdopts, &XercesDeclTable::fAdoptedElems>;
struct ReaderResolver {
  using type = xc::GrammarResolver* xc::SAX2XMLReaderImpl::*;
  friend type member(ReaderResolver);
};
struct ResolverBucket {
  using type = xc::RefHashTableOf<xc::Grammar>* xc::GrammarResolver::*;
  friend type member(ResolverBucket);
};
template struct Reach<ReaderResolver, &xc::SAX2XMLReaderImpl::fGrammarResolver>;
template struct Reach<ResolverBucket, &xc::GrammarResolver::fGrammarBucket>;

// Below this the chains are short already.
constexpr XMLSize_t kRefileFrom = 128;

XMLSize_t prime_at_least(XMLSize_t n) {
  for (;; ++n) {
    bool prime = n > 1;
    for (XMLSize_t d = 2; prime && d * d <= n; ++d) prime = n % d != 0;
    if (prime) return n;
  }
}

void refile_declarations(xc::SchemaGrammar& grammar) {
  XercesDeclTable*& slot = grammar.*member(GrammarElemDecls{});
  XercesDeclTable* const old = slot;
  struct Entry {
    void* name;
    int uri;
    int scope;
    xc::SchemaElementDecl* decl;
  };
  std::vector<Entry> entries;
  {
    xc::RefHash3KeysIdPoolEnumerator<xc::SchemaElementDecl> keys(old, false);
    const XMLSize_t count = keys.size();
    if (count < kRefileFrom) return;
    entries.resize(count);
    XMLSize_t seen = 0;
    while (keys.hasMoreKeys()) {
      Entry e{};
      keys.nextElementKey(e.name, e.uri, e.scope);
      e.decl = old->getByKey(e.name, e.uri, e.scope);
      // Ids run from 1 to the count, one a declaration; anything else is not the table
      // this was written for, and it stays as it is.
      if (e.decl == nullptr || e.decl->getId() == 0 || e.decl->getId() > count) return;
      Entry& place = entries[e.decl->getId() - 1];
      if (place.decl != nullptr) return;
      place = e;
      ++seen;
    }
    if (seen != count) return;
  }
  const XMLSize_t chains = prime_at_least(2 * entries.size() + 1);
  auto fresh = std::make_unique<XercesDeclTable>(chains, false, entries.size() + 2, old->getMemoryManager());
  for (const Entry& e : entries) {
    // A fresh table gives the next id to each new key, so each declaration keeps its own.
    const unsigned int id = e.decl->getId();
    if (fresh->put(e.name, e.uri, e.scope, e.decl) != id) throw std::logic_error("declaration re-filed under another id");
  }
  fresh.get()->*member(TableAdopts{}) = true;
  old->*member(TableAdopts{}) = false;
  slot = fresh.release();
  delete old;
}

// Fills in what Xerces would otherwise build on first use inside a shared grammar, and
// records the guard's facts of every declaration.
Result<void, std::string> prepare(Adapter::Impl& impl) {
  std::vector<std::pair<const void*, DeclFacts>> entries;
  xc::RefHashTableOfEnumerator<xc::Grammar> grammars = impl.pool->getGrammarEnumerator();
  while (grammars.hasMoreElements()) {
    xc::Grammar& grammar = grammars.nextElement();
    if (grammar.getGrammarType() != xc::Grammar::SchemaGrammarType) continue;
    auto& schema = static_cast<xc::SchemaGrammar&>(grammar);
    refile_declarations(schema);
    // Only grammars checked when they were compiled: the validator checks the unchecked
    // ones of a parser's own table before use. Each is filed under the set's namespace
    // table's copy of its name, the text the scanner looks up with, so that such a lookup
    // finds its key by address before comparing the texts.
    if (schema.getValidated()) {
      const XMLCh* key = schema.getGrammarDescription()->getGrammarKey();
      // (The locked pool's look-up answers a name it lacks with the id of another, so the
      // name found is compared before it is used.)
      const unsigned int id = impl.uris->getId(key);
      const XMLCh* pooled = id != 0 ? impl.uris->getValueForId(id) : nullptr;
      if (pooled != nullptr && xc::XMLString::equals(pooled, key)) key = pooled;
      impl.lendable.emplace_back(key, &schema);
    }
    if (xc::RefHashTableOf<xc::ComplexTypeInfo>* types = schema.getComplexTypeRegistry()) {
      xc::RefHashTableOfEnumerator<xc::ComplexTypeInfo> each(types, false);
      while (each.hasMoreElements()) {
        xc::ComplexTypeInfo& type = each.nextElement();
        type.getContentModel(false);
        type.getFormattedContentModel();
      }
    }
    xc::RefHash3KeysIdPoolEnumerator<xc::SchemaElementDecl> decls = schema.getElemEnumerator();
    while (decls.hasMoreElements()) {
      xc::SchemaElementDecl& decl = decls.nextElement();
      decl.getFormattedContentModel();
      if (decl.isDeclared()) entries.emplace_back(&decl, impl.facts_of(decl));
      if ((decl.getMiscFlags() & xc::SchemaSymbols::XSD_NILLABLE) != 0) impl.any_nillable = true;
    }
  }
  if (xc::ComplexTypeInfo* any = xc::ComplexTypeInfo::getAnyType(0)) {
    any->getContentModel(false);
    any->getFormattedContentModel();
  }
  if (entries.empty()) return Err(std::string("schema set did not compile"));
  impl.decls.build(entries);
  return {};
}

// Per element: what the run keeps until the element ends.
struct Open {
  std::size_t bindings = 0;  // namespace bindings the element declared
};

// Xerces-C looks up the grammar of an element's namespace at every element whose
// declaration is a reference (all of UBL's), and again for the namespace of its type: first
// in the parser's own table, which it empties at the start of every parse and which then
// holds no schema grammar, then in the pool's, hashing the namespace name (about 70
// characters) once in each, about 300 times in an everyday invoice. Lent to the parser's own
// table for the run, the set's grammars are found in the first; the same grammars either
// way. That table deletes what it holds when it is emptied, so every grammar lent is taken
// back before the parse returns, however it ends.
class GrammarLoan {
 public:
  GrammarLoan(const Adapter::Impl& set, xc::SAX2XMLReaderImpl& parser)
      : set_(set), table_((parser.*member(ReaderResolver{}))->*member(ResolverBucket{})) {
    lent_.reserve(set_.lendable.size());
  }
  GrammarLoan(const GrammarLoan&) = delete;
  GrammarLoan& operator=(const GrammarLoan&) = delete;

  // At the start of a parse, once the parser has emptied its table.
  void lend() {
    for (const auto& [key, grammar] : set_.lendable) {
      // A key the table holds already keeps what it holds: putting another grammar under it
      // would delete that one.
      if (table_->containsKey(key)) continue;
      table_->put(const_cast<XMLCh*>(key), grammar);
      lent_.push_back(key);  // reserved: cannot throw
    }
  }

  // Before the parse returns.
  void take_back() noexcept {
    for (const XMLCh* key : lent_) {
      if (table_->containsKey(key)) table_->orphanKey(key);
    }
    lent_.clear();
  }

 private:
  const Adapter::Impl& set_;
  xc::RefHashTableOf<xc::Grammar>* table_;
  std::vector<const XMLCh*> lent_;
};

// One run's handler: errors and the document events with their declarations.
class RunHandler final : public xc::ErrorHandler, public xc::XMLDocumentHandler {
 public:
  RunHandler(const Adapter::Impl& set, const xc::SAX2XMLReaderImpl& parser, GrammarLoan& loan)
      : set_(set), parser_(parser), loan_(loan) {}

  // Thrown from a handler to stop a run at a bound; never leaves validate().
  struct StopAtBound {};

  void begin_run(ValidationOutcome* outcome, const RunOptions& options) {
    outcome_ = outcome;
    options_ = &options;
    next_nil_ = 0;
    ordinal_ = 0;
    elements_ = 0;
    comments_ = 0;
    namespace_chars_ = 0;
    uri_lengths_.fill(UriLength{});
    guard_.reset();
    open_.clear();
    bindings_.clear();
    binding_text_.clear();
    // Outsized bindings of one document are not kept for the rest of the thread's life.
    if (binding_text_.capacity() > kKeptBindingChars) std::u16string().swap(binding_text_);
    errors_.clear();
    if (!undeclared_.empty()) undeclared_.clear();
    root_declared_ = false;
    met_undeclared_ = false;
    met_fatal_ = false;
    errors_at_event_ = 0;
    xsi_uri_id_ = kNoUri;
    other_uri_id_ = kNoUri;
    last_uri_id_ = kNoUri;
  }
  void end_run() {
    ValidationOutcome& out = *outcome_;
    out.validator_errors = std::move(errors_);
    out.guard_diagnostics = guard_.take_diagnostics();
    out.root_valid = root_declared_ && out.validator_errors.empty();
    if (3 * elements_ + 2 * comments_ > options_->bounds.max_nodes) out.notes.loader_may_refuse = true;
    errors_.clear();
    // The bindings and raw values of a long document are not kept while the thread idles.
    bindings_.clear();
    binding_text_.clear();
    if (binding_text_.capacity() > kKeptBindingChars) std::u16string().swap(binding_text_);
    if (raw_nil_.capacity() > kKeptBindingChars) std::u16string().swap(raw_nil_);
    outcome_ = nullptr;
  }

  // ErrorHandler. Anything the validator reports may also be a fault the loader refuses.
  void warning(const xc::SAXParseException&) override {
    if (outcome_ == nullptr) return;
    outcome_->notes.loader_may_refuse = true;
  }
  void error(const xc::SAXParseException& e) override {
    if (outcome_ == nullptr) return;
    errors_.push_back(issue_from(e));
    outcome_->notes.loader_may_refuse = true;
    stop_past_error_bound();
  }
  // Xerces ends the run at a fatal error. What the loader refuses is found by asking it
  // (the stage's verdict is then the loader's); a text it accepts is well-formed, and
  // Xerces's fatal errors on such a text are about the schema instance attributes (an
  // xsi:type whose prefix has no binding, an xsi:schemaLocation of odd length) or Xerces's
  // own (a prefixed and an unprefixed attribute of one local name counted as one), so the
  // error is one more finding of the stage, its last.
  void fatalError(const xc::SAXParseException& e) override {
    if (outcome_ == nullptr) return;
    outcome_->notes.loader_may_refuse = true;
    met_fatal_ = true;
    errors_.push_back(issue_from(e));
  }
  void resetErrors() override {}

  // Whether the run met an element without declaration. Xerces keeps a stand-in
  // declaration for each such element in the parser for good, and treats the element
  // differently when it meets it again in a later document.
  bool met_undeclared() const { return met_undeclared_; }

  // Whether the run ended at a fatal error, leaving the parser's state part-way.
  bool met_fatal() const { return met_fatal_; }

  // XMLDocumentHandler.
  void startElement(const xc::XMLElementDecl& decl, const unsigned int uri_id, const XMLCh* const prefix,
                    const xc::RefVectorOf<xc::XMLAttr>& attributes, const XMLSize_t count, const bool empty,
                    const bool root) override {
    if (outcome_ == nullptr) return;
    RunNotes& notes = outcome_->notes;
    if (++elements_ > options_->bounds.max_elements || open_.size() + 1 > options_->bounds.max_depth) {
      notes.stopped_at_bound = true;
      notes.loader_may_refuse = true;
      throw StopAtBound{};
    }
    namespace_chars_ += uri_length(uri_id);
    for (XMLSize_t i = 0; i < count; ++i) namespace_chars_ += uri_length(attributes.elementAt(i)->getURIId());
    if (namespace_chars_ > kMaxNamespaceNameChars) {
      notes.stopped_at_bound = true;
      notes.loader_may_refuse = true;
      if (!outcome_->reader_error) outcome_->reader_error = std::string(kNamespaceNamesExceeded);
      throw StopAtBound{};
    }
    const bool declared = decl.isDeclared();
    const DeclFacts* facts = declared ? set_.decls.find(&decl) : nullptr;
    // A declared element's name is its declaration's, whose plainness the compile knows.
    const bool plain_local = facts != nullptr ? facts->plain_name : plain_name_part(decl.getBaseName());
    // Xerces binds the prefix "xmlns" itself; no element may carry it.
    if (!plain_name_part(prefix) || !plain_local || view(prefix) == kXmlns) notes.loader_may_refuse = true;

    Open& open = open_.emplace_back();
    const XMLCh* nil = nullptr;
    const XMLCh* type = nullptr;
    for (XMLSize_t i = 0; i < count; ++i) {
      const xc::XMLAttr* a = attributes.elementAt(i);
      const XMLCh* a_prefix = a->getPrefix();
      const XMLCh* a_name = a->getName();
      if (!plain_name_part(a_prefix) || !plain_name_part(a_name)) notes.loader_may_refuse = true;
      if (view(a_prefix) == kXmlns) {
        declare(a_name, a->getValue());
        ++open.bindings;
      } else if ((a_prefix == nullptr || *a_prefix == 0) && view(a_name) == kXmlns) {
        declare(nullptr, a->getValue());
        ++open.bindings;
      } else if (is_xsi(a->getURIId())) {
        if (view(a_name) == u"nil") nil = a->getValue();
        if (view(a_name) == u"type") type = a->getValue();
      }
    }

    if (nil != nullptr && !declared && type == nullptr) {
      forget_boolean_nil_error(nil);
      forget_unassessed_nil();
    }
    if (root) root_declared_ = declared;
    if (!declared) {
      met_undeclared_ = true;
      // Each distinct name has one stand-in declaration for the whole run.
      if (undeclared_.insert(&decl).second && undeclared_.size() > kMaxUndeclaredNames) {
        notes.stopped_at_bound = true;
        notes.loader_may_refuse = true;
        if (!outcome_->reader_error) outcome_->reader_error = std::string(kUndeclaredNamesExceeded);
        throw StopAtBound{};
      }
    }

    ElementStart start;
    const xc::XSTypeDefinition* xsi_type = type != nullptr ? resolve_type(type) : nullptr;
    start.xsi_type_found = xsi_type != nullptr;
    start.decimal_typed = start.xsi_type_found ? set_.decimal_typed(xsi_type) : facts != nullptr && facts->decimal_typed;
    if (start.decimal_typed) {
      start.namespace_uri = uri_text(uri_id);
      start.local_name = view(decl.getBaseName());
    }
    if (facts != nullptr) start.declared_type_admits_decimal = facts->admits_decimal;

    start.xsi_nil = nil_value(nil, start.decimal_typed);
    ++ordinal_;
    guard_.after_element(start);
    stop_past_error_bound();
    errors_at_event_ = errors_.size();
    if (empty) end();
  }
  void endElement(const xc::XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {
    if (outcome_ == nullptr) return;
    end();
  }
  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool) override {
    if (outcome_ == nullptr || !guard_.collecting()) return;
    guard_.characters(std::u16string_view(chars, length));
  }
  void docComment(const XMLCh* const) override { ++comments_; }
  void docPI(const XMLCh* const, const XMLCh* const) override {
    if (outcome_ != nullptr) outcome_->notes.loader_may_refuse = true;
  }
  void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
  void startDocument() override { loan_.lend(); }
  void endDocument() override {}
  void resetDocument() override {}
  void startEntityReference(const xc::XMLEntityDecl&) override {}
  void endEntityReference(const xc::XMLEntityDecl&) override {}
  void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}

 private:
  static constexpr unsigned int kNoUri = ~0u;

  // Xerces reads xsi:nil as "true" or "false" only and reports "1" and "0", the other two
  // xs:boolean forms, as "value '1' invalid for attribute '1'", also on an element without
  // declaration or xsi:type, which nothing assesses. Such a report, made since the last
  // element event, is taken back there.
  void forget_boolean_nil_error(const XMLCh* nil) {
    const std::u16string_view value = strip_xml_space(view(nil));
    if (value != u"1" && value != u"0") return;
    const std::string head = "value '" + utf8(value) + "' invalid for attribute '";
    for (std::size_t i = errors_at_event_; i < errors_.size(); ++i) {
      const std::string& message = errors_[i].message;
      if (message.starts_with(head) && message.ends_with("'")) {
        errors_.erase(errors_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

  // Xerces takes in an element's xsi:nil before it decides whether to check the element,
  // and only a check uses it up: an element it skips (foreign content without declaration
  // or xsi:type, which XML Schema does not assess either) left its nil for the next element
  // it checked, which was refused as "nil" though it never was. Called once Xerces has
  // taken the element in. A checked element of a set without nillable declarations has had
  // its nil refused and cleared already; with a nillable declaration in the set nothing is
  // cleared. (A leftover xsi:type has the same fault, but Xerces has no call that clears
  // it, and a stand-in type changes how it treats the next element.)
  void forget_unassessed_nil() {
    xc::XMLValidator* validator = parser_.getValidator();
    if (validator == nullptr || !validator->handlesSchema() || set_.any_nillable) return;
    static_cast<xc::SchemaValidator*>(validator)->resetNillable();
  }

  // A binding in scope: its prefix and URI, one after the other in binding_text_ from `at`.
  struct Binding {
    std::size_t at = 0;
    std::size_t prefix_size = 0;
    std::size_t uri_size = 0;
  };
  std::u16string_view prefix_of(const Binding& b) const {
    return std::u16string_view(binding_text_).substr(b.at, b.prefix_size);
  }
  std::u16string_view uri_of(const Binding& b) const {
    return std::u16string_view(binding_text_).substr(b.at + b.prefix_size, b.uri_size);
  }

  // Whether an attribute's namespace is the xsi namespace; the last two answers are
  // remembered, since a document uses few attribute namespaces.
  bool is_xsi(unsigned int uri_id) {
    if (uri_id == xsi_uri_id_) return true;
    if (uri_id == other_uri_id_) return false;
    if (view(parser_.getURIText(uri_id)) == kXsiNamespace16) {
      xsi_uri_id_ = uri_id;
      return true;
    }
    other_uri_id_ = uri_id;
    return false;
  }

  // The namespace of an element by the validator's id. Guarded elements mostly share one
  // namespace, whose text is measured once per run; the pool's texts stay put while the
  // run lasts, and ids are not kept from one run to the next.
  std::u16string_view uri_text(unsigned int uri_id) {
    if (uri_id != last_uri_id_) {
      last_uri_ = view(parser_.getURIText(uri_id));
      last_uri_id_ = uri_id;
    }
    return last_uri_;
  }

  // The length of a namespace name by the validator's id, from a small cache of the run's
  // names: an invoice uses about ten. A name the cache has lost is measured again, which
  // costs no more than the bound on namespace names it is counted against.
  std::uint64_t uri_length(unsigned int uri_id) {
    UriLength& kept = uri_lengths_[uri_id % uri_lengths_.size()];
    if (kept.id != uri_id) kept = UriLength{uri_id, xc::XMLString::stringLen(parser_.getURIText(uri_id))};
    return kept.length;
  }

  // A namespace declaration (prefix null for the default namespace). The loader refuses
  // declarations the validator may let pass: reserved prefixes and names, a prefix
  // bound to nothing.
  void declare(const XMLCh* prefix, const XMLCh* uri) {
    std::u16string_view p = view(prefix);
    std::u16string_view u = view(uri);
    if (p == u"xml" || p == kXmlns || u == kXmlNamespace16 || u == kXmlnsNamespace16 ||
        (prefix != nullptr && (p.empty() || u.empty()))) {
      outcome_->notes.loader_may_refuse = true;
    }
    bindings_.push_back(Binding{binding_text_.size(), p.size(), u.size()});
    binding_text_.append(p).append(u);
  }

  // Ends the run once it has gathered more errors than kMaxSchemaErrors.
  void stop_past_error_bound() {
    if (errors_.size() + guard_.diagnostics().size() <= kMaxSchemaErrors) return;
    outcome_->notes.stopped_at_bound = true;
    if (!outcome_->reader_error) outcome_->reader_error = std::string(kSchemaErrorsExceeded);
    throw StopAtBound{};
  }

  void end() {
    if (open_.empty()) return;
    guard_.after_end_element();
    stop_past_error_bound();
    if (const std::size_t declared = open_.back().bindings; declared != 0) {
      binding_text_.resize(bindings_[bindings_.size() - declared].at);
      bindings_.resize(bindings_.size() - declared);
    }
    open_.pop_back();
    errors_at_event_ = errors_.size();
  }

  // The xsi:nil value to judge the element by. The validator reports it after collapsing
  // whitespace; that loses nothing unless it reads "true" or "1" on a decimal-typed
  // element, where " true" and "true" differ for the guard: then the raw value is needed.
  std::optional<std::u16string_view> nil_value(const XMLCh* reported, bool decimal_typed) {
    std::optional<std::u16string_view> value;
    if (reported != nullptr) value = view(reported);
    if (const std::vector<XsiNil>* nils = options_->raw_nils) {
      if (next_nil_ < nils->size() && (*nils)[next_nil_].element_ordinal == ordinal_) {
        raw_nil_ = utf16((*nils)[next_nil_++].value);
        value = raw_nil_;
      }
    } else if (value && decimal_typed && xsi_nil_is_true(*value)) {
      outcome_->notes.raw_nil_needed = true;
    }
    return value;
  }

  // Resolves an xsi:type value against the bindings in scope and the compiled set.
  const xc::XSTypeDefinition* resolve_type(const XMLCh* value) {
    const std::u16string_view v = strip_xml_space(view(value));
    std::u16string_view prefix;
    std::u16string_view local = v;
    if (std::size_t colon = v.find(u':'); colon != std::u16string_view::npos) {
      prefix = v.substr(0, colon);
      local = v.substr(colon + 1);
    }
    const Binding* binding = nullptr;
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
      if (prefix_of(*it) == prefix) {
        binding = &*it;
        break;
      }
    }
    if (binding == nullptr && !prefix.empty()) return nullptr;
    return set_.type_named(binding != nullptr ? uri_of(*binding) : std::u16string_view(), local);
  }

  const Adapter::Impl& set_;
  const xc::SAX2XMLReaderImpl& parser_;
  GrammarLoan& loan_;
  ValidationOutcome* outcome_ = nullptr;
  const RunOptions* options_ = nullptr;
  std::size_t next_nil_ = 0;
  std::uint32_t ordinal_ = 0;
  std::uint64_t elements_ = 0;
  std::uint64_t comments_ = 0;
  std::uint64_t namespace_chars_ = 0;
  struct UriLength {
    unsigned int id = kNoUri;
    std::uint64_t length = 0;
  };
  std::array<UriLength, 32> uri_lengths_{};
  DecimalGuard guard_;
  std::vector<Open> open_;
  std::vector<Binding> bindings_;
  std::u16string binding_text_;
  std::vector<SchemaIssue> errors_;
  std::u16string raw_nil_;
  std::unordered_set<const xc::XMLElementDecl*> undeclared_;
  bool root_declared_ = false;
  bool met_undeclared_ = false;
  bool met_fatal_ = false;
  std::size_t errors_at_event_ = 0;  // errors_.size() after the last element event
  unsigned int xsi_uri_id_ = kNoUri;
  unsigned int other_uri_id_ = kNoUri;
  unsigned int last_uri_id_ = kNoUri;
  std::u16string_view last_uri_;
};

// What a parser holds after an ordinary invoice is about 120 KB; a text of 256 KiB makes it
// hold about 2 MB. It also keeps every namespace prefix declared in the documents it has
// read (about 200 bytes each, all in its memory), so this bounds those as well.
constexpr std::size_t kHeldParserBytes = std::size_t{4} << 20;

// One thread's parser over a shared compiled set.
class ThreadValidator {
 public:
  explicit ThreadValidator(std::shared_ptr<const Adapter::Impl> set)
      : set_(std::move(set)),
        parser_(&memory_, set_->pool.get()),
        loan_(*set_, parser_),
        handler_(*set_, parser_, loan_) {
    configure(parser_, &resolver_);
    parser_.setErrorHandler(&handler_);
    parser_.installAdvDocHandler(&handler_);
    g_validators.fetch_add(1, std::memory_order_relaxed);
  }

  const Adapter::Impl& set() const { return *set_; }
  const std::shared_ptr<const Adapter::Impl>& shared_set() const { return set_; }

  // Whether the parser can take the next document as a fresh one would: not after a run
  // that met an element without declaration, or that ended early (a stand-in may have
  // been made for the element it stopped at); nor, for the sake of memory, when it holds
  // more than kHeldParserBytes after the run (its buffers grow to the longest text or
  // attribute list it met and never shrink, and it keeps every prefix it has read: one long
  // document, or many, would otherwise stay a thread's cost for the thread's life).
  bool validate(std::string_view xml, const RunOptions& options, ValidationOutcome& outcome) {
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), kDocumentId, false);
    // The text outlives the parse, so the stream reads it in place rather than copying the
    // whole document into a buffer of its own first.
    source.setCopyBufToStream(false);
    handler_.begin_run(&outcome, options);
    struct TakeBack {
      GrammarLoan& loan;
      ~TakeBack() { loan.take_back(); }
    } take_back{loan_};
    try {
      parser_.parse(source);
    } catch (const RunHandler::StopAtBound&) {
    } catch (const xc::XMLException& e) {
      outcome.notes.loader_may_refuse = true;
      if (!outcome.reader_error) outcome.reader_error = "Reader(\"" + utf8(e.getMessage()) + "\")";
    } catch (const xc::SAXException& e) {
      outcome.notes.loader_may_refuse = true;
      if (!outcome.reader_error) outcome.reader_error = "Reader(\"" + utf8(e.getMessage()) + "\")";
    } catch (const xc::OutOfMemoryException&) {
      handler_.end_run();
      throw std::bad_alloc();
    } catch (...) {
      handler_.end_run();
      throw;
    }
    handler_.end_run();
    return !handler_.met_undeclared() && !handler_.met_fatal() && !outcome.reader_error &&
           !outcome.notes.stopped_at_bound && memory_.in_use_bytes() <= kHeldParserBytes;
  }

 private:
  std::shared_ptr<const Adapter::Impl> set_;
  BundledResolver resolver_;
  ParserMemory memory_;  // outlives the parser, which gives its blocks back as it goes
  xc::SAX2XMLReaderImpl parser_;
  GrammarLoan loan_;  // lends to parser_'s own table during a run
  RunHandler handler_;
};

// A thread's validator, and the lock its thread holds while validating. A set that has been
// replaced is freed once no thread holds a validator over it; a thread that stays idle would
// keep its validator, and with it the old set, for as long as it lives, so the thread that
// replaces a set frees the validators of the idle ones (those whose lock is free). Every
// thread's slot is on one list for that.
struct ValidatorSlot {
  ValidatorSlot();
  ~ValidatorSlot();
  ValidatorSlot(const ValidatorSlot&) = delete;
  ValidatorSlot& operator=(const ValidatorSlot&) = delete;

  std::mutex mutex;
  std::unique_ptr<ThreadValidator> validator;  // guarded by mutex
};

struct SlotList {
  std::mutex mutex;
  std::vector<ValidatorSlot*> slots;  // guarded by mutex
};

SlotList& slot_list() {
  static SlotList* list = [] {
    auto* made = new SlotList();  // kept for the process
    // A child forked while a thread joins or leaves the list finds it unlocked.
    pthread_atfork([] { slot_list().mutex.lock(); }, [] { slot_list().mutex.unlock(); },
                   [] { slot_list().mutex.unlock(); });
    return made;
  }();
  return *list;
}

ValidatorSlot::ValidatorSlot() {
  SlotList& list = slot_list();
  std::lock_guard lock(list.mutex);
  list.slots.push_back(this);
}

ValidatorSlot::~ValidatorSlot() {
  SlotList& list = slot_list();
  std::lock_guard lock(list.mutex);
  std::erase(list.slots, this);
}

// Takes the validators of the threads not validating now whose set is not `current`; the
// caller frees them outside every lock.
std::vector<std::unique_ptr<ThreadValidator>> take_idle_validators(std::uint64_t current) {
  std::vector<std::unique_ptr<ThreadValidator>> taken;
  SlotList& list = slot_list();
  std::lock_guard lock(list.mutex);
  taken.reserve(list.slots.size());
  for (ValidatorSlot* slot : list.slots) {
    std::unique_lock own(slot->mutex, std::try_to_lock);
    if (own.owns_lock() && slot->validator != nullptr && slot->validator->set().id != current) {
      taken.push_back(std::move(slot->validator));
    }
  }
  return taken;
}

}  // namespace

// The set in use, and its replacement once it has kept too many foreign namespace names.
struct Adapter::Current {
  std::mutex mutex;
  std::shared_ptr<const Impl> impl;        // guarded by mutex
  std::atomic<std::uint64_t> id{0};        // impl->id
  std::atomic<bool> compiling{false};      // a thread is compiling the replacement

  std::shared_ptr<const Impl> get() {
    std::lock_guard lock(mutex);
    return impl;
  }
};

Adapter::Adapter(std::shared_ptr<const Impl> impl) : keys_(impl->keys), current_(std::make_unique<Current>()) {
  current_->id.store(impl->id, std::memory_order_relaxed);
  current_->impl = std::move(impl);
}
Adapter::~Adapter() = default;

const std::array<TypeKey, 4>& Adapter::decimal_type_keys() const { return keys_; }

Result<std::unique_ptr<Adapter>, std::string> Adapter::compile() {
  Result<std::shared_ptr<const Impl>, std::string> impl = compile_set();
  if (!impl) return Err(std::move(impl.error()));
  return std::unique_ptr<Adapter>(new Adapter(std::move(*impl)));
}

std::uint64_t Adapter::generation_id() const { return current_->id.load(std::memory_order_acquire); }

std::vector<Adapter::DeclarationTable> Adapter::declaration_tables() const {
  std::shared_ptr<const Impl> impl = current_->get();
  std::vector<DeclarationTable> out;
  xc::RefHashTableOfEnumerator<xc::Grammar> grammars = impl->pool->getGrammarEnumerator();
  while (grammars.hasMoreElements()) {
    xc::Grammar& grammar = grammars.nextElement();
    if (grammar.getGrammarType() != xc::Grammar::SchemaGrammarType) continue;
    auto& schema = static_cast<xc::SchemaGrammar&>(grammar);
    XercesDeclTable* table = schema.*member(GrammarElemDecls{});
    DeclarationTable facts;
    facts.namespace_name = utf8(schema.getTargetNamespace());
    facts.chains = table->getHashModulus();
    facts.consistent = true;
    xc::RefHash3KeysIdPoolEnumerator<xc::SchemaElementDecl> keys(table, false);
    while (keys.hasMoreKeys()) {
      void* name = nullptr;
      int uri = 0;
      int scope = 0;
      keys.nextElementKey(name, uri, scope);
      ++facts.declarations;
      const xc::SchemaElementDecl* decl = table->getByKey(name, uri, scope);
      if (decl == nullptr || decl->getId() == 0 || decl->getId() > keys.size() || table->getById(decl->getId()) != decl) {
        facts.consistent = false;
      }
    }
    if (facts.declarations != keys.size()) facts.consistent = false;
    out.push_back(std::move(facts));
  }
  return out;
}

// Replaces the set `stale` once: the first thread to see it grown compiles the new one;
// the others go on with the old set meanwhile. A compile that fails (the same texts
// compiled before, so only for want of memory) leaves the set in use as it is until its
// names have grown by as much again; the document just validated keeps its result.
void Adapter::renew(const Impl& stale) const noexcept {
  if (current_->compiling.exchange(true, std::memory_order_acq_rel)) return;
  if (current_->id.load(std::memory_order_acquire) == stale.id) {
    std::shared_ptr<const Impl> fresh;
    try {
      if (Result<std::shared_ptr<const Impl>, std::string> compiled = compile_set()) fresh = std::move(*compiled);
    } catch (...) {
    }
    if (fresh != nullptr) {
      std::shared_ptr<const Impl> old;  // freed outside the lock, if no thread holds it
      std::uint64_t id = 0;
      {
        std::lock_guard lock(current_->mutex);
        old = std::exchange(current_->impl, std::move(fresh));
        id = current_->impl->id;
        current_->id.store(id, std::memory_order_seq_cst);
      }
      std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with Adapter::validate's second look
      try {
        take_idle_validators(id);  // freed here, and the old set with the last of them
      } catch (const std::bad_alloc&) {
        // No memory for the list: idle threads keep their validators until they validate.
      }
    } else {
      stale.added_uri_bytes.store(0, std::memory_order_relaxed);
    }
  }
  current_->compiling.store(false, std::memory_order_release);
}

Result<std::shared_ptr<const Adapter::Impl>, std::string> Adapter::compile_set() {
  ensure_platform();
  g_compiles.fetch_add(1, std::memory_order_relaxed);
  auto impl = std::make_shared<Impl>();
  impl->id = g_adapter_ids.fetch_add(1, std::memory_order_relaxed) + 1;
  xc::MemoryManager* mm = xc::XMLPlatformUtils::fgMemoryManager;
  impl->pool = std::make_unique<xc::XMLGrammarPoolImpl>(mm);
  {
    BundledResolver resolver;
    CompileErrors errors;
    xc::SAX2XMLReaderImpl loader(mm, impl->pool.get());
    configure(loader, &resolver);
    loader.setErrorHandler(&errors);

    Result<std::string, std::string> root = schemas::BundledLoader().load(schemas::kRootSchemaPath);
    if (!root) return Err(root.error());
    std::u16string root_id = utf16(schemas::kRootSchemaPath);
    record_request(std::string(schemas::kRootSchemaPath));
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(root->data()), root->size(), root_id.c_str(),
                                 false);
    xc::Grammar* grammar = nullptr;
    try {
      grammar = loader.loadGrammar(source, xc::Grammar::SchemaGrammarType, true);
    } catch (const xc::XMLException& e) {
      return Err(utf8(e.getMessage()));
    } catch (const xc::OutOfMemoryException&) {
      throw std::bad_alloc();
    }
    if (!resolver.refused().empty()) {
      return Err(std::string(schemas::kNotBundled) + ": " + resolver.refused().front());
    }
    if (!errors.errors.empty()) return Err(display(errors.errors.front()));
    if (grammar == nullptr) return Err(std::string("schema set did not compile"));
  }
  // Documents declare the xsi namespace; registered before the pool is locked, it is
  // found in the pool's own strings rather than in the part every thread adds to.
  impl->pool->getURIStringPool()->addOrFind(kXsiNamespace16);
  impl->pool->lockPool();
  // Once locked, the pool adds what documents declare beyond its own names to a part of its
  // own, shared by every thread.
  impl->uris = impl->pool->getURIStringPool();
  impl->counted_uris.store(impl->uris->getStringCount(), std::memory_order_relaxed);

  bool changed = false;
  impl->model = impl->pool->getXSModel(changed);
  if (impl->model == nullptr) return Err(std::string("schema set did not compile"));
  std::u16string ccts = utf16(kCctsNamespace);
  if (impl->model->getNamespaceItem(ccts.c_str()) == nullptr) return Err(std::string("missing CCTS namespace"));
  for (std::size_t i = 0; i < kCctsDecimalTypes.size(); ++i) {
    std::u16string name = utf16(kCctsDecimalTypes[i]);
    if (impl->model->getTypeDefinition(name.c_str(), ccts.c_str()) == nullptr) {
      return Err(std::string("missing CCTS type"));
    }
    impl->keys[i] = TypeKey{std::string(kCctsNamespace), std::string(kCctsDecimalTypes[i])};
  }
  if (Result<void, std::string> prepared = prepare(*impl); !prepared) return Err(prepared.error());
  return std::shared_ptr<const Impl>(std::move(impl));
}

ValidationOutcome Adapter::validate(std::string_view xml, const RunOptions& options) const {
  ValidatorSlot& slot = ThreadCache<ValidatorSlot>::get();
  ValidationOutcome outcome;
  std::shared_ptr<const Impl> grown;  // the set to replace, once the lock is given back
  std::uint64_t kept_id = 0;          // the set of the validator the slot keeps, if any
  {
    std::lock_guard lock(slot.mutex);
    std::unique_ptr<ThreadValidator>& validator = slot.validator;
    if (validator == nullptr || validator->set().id != current_->id.load(std::memory_order_acquire)) {
      validator.reset();
      validator = std::make_unique<ThreadValidator>(current_->get());
    }
    bool reusable = false;
    try {
      reusable = validator->validate(xml, options, outcome);
    } catch (...) {
      // A parser left by an exception is not trusted with the next document.
      validator.reset();
      throw;
    }
    // The next call on any thread validates with the new set, once there is one.
    validator->set().count_added_uris();
    if (validator->set().added_uri_bytes.load(std::memory_order_relaxed) > kMaxAddedUriBytes) {
      grown = validator->shared_set();
    }
    // Each document is validated as by a parser that has seen no other; and a validator
    // over a set replaced while it ran would keep that set alive while the thread idles.
    if (!reusable || validator->set().id != current_->id.load(std::memory_order_acquire)) validator.reset();
    kept_id = validator != nullptr ? validator->set().id : 0;
  }
  // A thread replacing the set meanwhile may have found this slot still locked: look again
  // once it is free, and drop a validator over a replaced set.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (kept_id != 0 && kept_id != current_->id.load(std::memory_order_seq_cst)) {
    std::lock_guard lock(slot.mutex);
    if (slot.validator != nullptr && slot.validator->set().id != current_->id.load(std::memory_order_acquire)) {
      slot.validator.reset();
    }
  }
  if (grown != nullptr) renew(*grown);
  return outcome;
}

Result<const Adapter*, std::string> shared_adapter() {
  using Slot = std::variant<std::unique_ptr<Adapter>, std::string>;
  // Kept for the process: threads that still validate when others are done may use it.
  static Slot* slot = [] {
    Result<std::unique_ptr<Adapter>, std::string> compiled = Adapter::compile();
    if (compiled) return new Slot(std::in_place_index<0>, std::move(*compiled));
    return new Slot(std::in_place_index<1>, std::move(compiled.error()));
  }();
  if (slot->index() == 1) return Err(std::get<1>(*slot));
  return std::get<0>(*slot).get();
}

std::uint64_t compile_count() { return g_compiles.load(std::memory_order_relaxed); }

std::uint64_t validator_count() { return g_validators.load(std::memory_order_relaxed); }

std::uint64_t live_set_count() { return g_live_sets.load(std::memory_order_relaxed); }

std::vector<std::string> resolver_requests() {
  std::lock_guard lock(g_requests_mutex);
  return requests();
}

}  // namespace zerqana::validation
