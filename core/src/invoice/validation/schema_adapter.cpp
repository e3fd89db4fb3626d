// The Xerces-C side of the schema stage: compiling the built-in set and streaming a
// document through it with the decimal guard attached.
//
// Why things are set up the way they are:
// - One parser per Adapter, built before the grammar is loaded and reused for every
//   document. Xerces gives a parser that was not the one to load a pooled grammar an
//   empty PSVI model (every type null), which would make the guard pass everything.
// - The entity resolver serves the built-in table only; default resolution, schema
//   location hints and external DTDs are switched off, so no document can make the
//   validator open a file or a URL.
// - Xerces replaces a rejected xsi:type by the declared type, so the guard resolves
//   xsi:type itself against the compiled set, as the rule requires.
#include "invoice/validation/schema_adapter.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/framework/psvi/PSVIElement.hpp>
#include <xercesc/framework/psvi/PSVIHandler.hpp>
#include <xercesc/framework/psvi/XSElementDeclaration.hpp>
#include <xercesc/framework/psvi/XSModel.hpp>
#include <xercesc/framework/psvi/XSTypeDefinition.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <atomic>
#include <deque>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <variant>

#include "invoice/validation/decimal_guard.h"
#include "invoice/validation/schemas.h"

namespace zerqana::validation {
namespace {

namespace xc = XERCES_CPP_NAMESPACE;

constexpr std::string_view kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr std::string_view kXsiNamespace = kXsiNamespaceUri;
// Base-type chains in the UBL set are a handful of steps; this only stops a cycle.
constexpr int kMaxDerivationSteps = 64;
// The short code of every error the validator reports.
constexpr std::string_view kIssueCode = "xsd";
constexpr char16_t kDocumentId[] = u"";

std::atomic<std::uint64_t> g_compiles{0};
thread_local std::vector<std::string> t_resolver_requests;

void ensure_platform() {
  // Initialised once for the process and never terminated: other threads may still
  // hold compiled sets when any one caller is done.
  static std::once_flag once;
  std::call_once(once, [] { xc::XMLPlatformUtils::Initialize(); });
}

// UTF-16 from Xerces to UTF-8. Done by hand: Xerces' transcoder objects are costly to
// make, and this runs for every element and text run. An unpaired surrogate becomes
// U+FFFD (the parser never produces one from UTF-8 input).
void append_utf8(std::string& out, const XMLCh* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(s[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

std::string utf8(const XMLCh* s, XMLSize_t n) {
  std::string out;
  if (s == nullptr) return out;
  out.reserve(n);
  append_utf8(out, s, n);
  return out;
}

std::string utf8(const XMLCh* s) {
  return s == nullptr ? std::string() : utf8(s, xc::XMLString::stringLen(s));
}

std::u16string utf16(std::string_view s) {
  if (s.empty()) return {};
  xc::TranscodeFromStr t(reinterpret_cast<const XMLByte*>(s.data()), s.size(), "UTF-8");
  return std::u16string(reinterpret_cast<const char16_t*>(t.str()), t.length());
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
    t_resolver_requests.push_back(location);
    Result<std::string, std::string> text = schemas::BundledLoader().load(location);
    if (!text) {
      refused_.push_back(location);
      return nullptr;  // default resolution is off, so Xerces reports a failed load
    }
    // Xerces reads the buffer while it builds the grammar; keep it until compile ends.
    held_.push_back(std::move(*text));
    ids_.push_back(utf16(location));
    const std::string& held = held_.back();
    return new xc::MemBufInputSource(reinterpret_cast<const XMLByte*>(held.data()),
                                     held.size(), reinterpret_cast<const XMLCh*>(ids_.back().c_str()),
                                     false);
  }
  const std::vector<std::string>& refused() const { return refused_; }
  void release_texts() {
    held_.clear();
    ids_.clear();
  }

 private:
  std::deque<std::string> held_;
  std::deque<std::u16string> ids_;
  std::vector<std::string> refused_;
};

// The parser's content, error and PSVI handler; forwards one run's events to its guard.
class RunHandler final : public xc::DefaultHandler, public xc::PSVIHandler {
 public:
  explicit RunHandler(const std::array<TypeKey, 4>& keys) : keys_(keys) {}

  void set_model(xc::XSModel* model) { model_ = model; }

  void begin_compile() { compiling_ = true; errors_.clear(); }
  void end_compile() { compiling_ = false; }
  const std::vector<SchemaIssue>& errors() const { return errors_; }

  void begin_run(ValidationOutcome* outcome, const std::vector<XsiNil>* nils) {
    outcome_ = outcome;
    nils_ = nils;
    next_nil_ = 0;
    ordinal_ = 0;
    guard_ = DecimalGuard();
    open_.clear();
    bindings_.clear();
    pending_bindings_ = 0;
    errors_.clear();
  }
  void end_run() {
    outcome_->validator_errors = std::move(errors_);
    outcome_->guard_diagnostics = guard_.take_diagnostics();
    errors_.clear();
    outcome_ = nullptr;
  }

  // ErrorHandler.
  void warning(const xc::SAXParseException&) override {}
  void error(const xc::SAXParseException& e) override { errors_.push_back(issue_from(e)); }
  void fatalError(const xc::SAXParseException& e) override {
    if (compiling_ || outcome_ == nullptr) {
      errors_.push_back(issue_from(e));
      return;
    }
    if (!outcome_->reader_error) {
      SchemaIssue issue = issue_from(e);
      outcome_->reader_error = "Syntax(\"" + issue.message + "\" at " +
                               std::to_string(issue.line) + ":" +
                               std::to_string(issue.column) + ")";
    }
  }
  void resetErrors() override {}

  // ContentHandler.
  void startPrefixMapping(const XMLCh* prefix, const XMLCh* uri) override {
    if (outcome_ == nullptr) return;
    bindings_.emplace_back(utf8(prefix), utf8(uri));
    ++pending_bindings_;
  }
  void startElement(const XMLCh* uri, const XMLCh* local, const XMLCh*,
                    const xc::Attributes& attrs) override {
    if (outcome_ == nullptr) return;
    Open open;
    open.bindings = pending_bindings_;
    pending_bindings_ = 0;
    open.namespace_uri = utf8(uri);
    open.local_name = utf8(local);
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
      if (!equals(attrs.getURI(i), kXsiNamespace)) continue;
      std::string name = utf8(attrs.getLocalName(i));
      if (name == "nil") open.xsi_nil = utf8(attrs.getValue(i));
      if (name == "type") open.xsi_type = lookup_qname(utf8(attrs.getValue(i)));
    }
    if (nils_ != nullptr && next_nil_ < nils_->size() && (*nils_)[next_nil_].element_ordinal == ordinal_) {
      open.xsi_nil = (*nils_)[next_nil_].value;
      ++next_nil_;
    }
    ++ordinal_;
    open_.push_back(std::move(open));
  }
  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override {
    if (outcome_ == nullptr || open_.empty()) return;
    // The guard's frame ends here rather than in the PSVI callback, so that frames stay
    // balanced even for an element the validator gave no PSVI for.
    if (open_.back().guard_started) guard_.after_end_element();
    bindings_.resize(bindings_.size() - open_.back().bindings);
    open_.pop_back();
  }
  void characters(const XMLCh* chars, const XMLSize_t length) override {
    if (outcome_ == nullptr || !guard_.collecting()) return;
    guard_.characters(utf8(chars, length));
  }

  // PSVIHandler. Xerces calls the partial handler after a start tag with content and
  // only the full handler for an empty-element tag; both come before endElement.
  void handlePartialElementPSVI(const XMLCh*, const XMLCh*, xc::PSVIElement* info) override {
    if (outcome_ == nullptr || open_.empty()) return;
    start_guard(info);
  }
  void handleElementPSVI(const XMLCh*, const XMLCh*, xc::PSVIElement* info) override {
    if (outcome_ == nullptr || open_.empty()) return;
    if (!open_.back().guard_started) start_guard(info);
    if (open_.size() == 1) {
      outcome_->root_valid = info != nullptr && info->getValidity() == xc::PSVIItem::VALIDITY_VALID;
    }
  }
  void handleAttributesPSVI(const XMLCh*, const XMLCh*, xc::PSVIAttributeList*) override {}

 private:
  struct Open {
    std::string namespace_uri;
    std::string local_name;
    std::optional<std::string> xsi_nil;
    // Present when the element carries xsi:type; null inside when the name is unknown.
    std::optional<xc::XSTypeDefinition*> xsi_type;
    std::size_t bindings = 0;
    bool guard_started = false;
  };

  xc::XSTypeDefinition* lookup_qname(std::string value) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && is_space(value.front())) value.erase(value.begin());
    while (!value.empty() && is_space(value.back())) value.pop_back();
    std::string prefix;
    std::string local = value;
    if (std::size_t colon = value.find(':'); colon != std::string::npos) {
      prefix = value.substr(0, colon);
      local = value.substr(colon + 1);
    }
    std::optional<std::string> ns;
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
      if (it->first == prefix) {
        ns = it->second;
        break;
      }
    }
    if (!ns && !prefix.empty()) return nullptr;
    if (model_ == nullptr) return nullptr;
    std::u16string l16 = utf16(local);
    std::u16string n16 = utf16(ns.value_or(std::string()));
    return model_->getTypeDefinition(reinterpret_cast<const XMLCh*>(l16.c_str()),
                                     n16.empty() ? nullptr : reinterpret_cast<const XMLCh*>(n16.c_str()));
  }

  bool is_key(xc::XSTypeDefinition* t) {
    std::string ns = utf8(t->getNamespace());
    std::string name = utf8(t->getName());
    for (const TypeKey& key : keys_) {
      if (key.namespace_uri == ns && key.local_name == name) return true;
    }
    return false;
  }

  // Whether a type is one of the four CCTS numeric types or derives from one of them.
  bool decimal_typed(xc::XSTypeDefinition* type) {
    if (type == nullptr) return false;
    if (auto hit = decimal_cache_.find(type); hit != decimal_cache_.end()) return hit->second;
    bool found = false;
    xc::XSTypeDefinition* t = type;
    for (int step = 0; t != nullptr && step < kMaxDerivationSteps; ++step) {
      if (is_key(t)) {
        found = true;
        break;
      }
      xc::XSTypeDefinition* base = t->getBaseType();
      if (base == t) break;  // anyType is its own base
      t = base;
    }
    decimal_cache_.emplace(type, found);
    return found;
  }

  static bool is_any_type(xc::XSTypeDefinition* t) {
    return equals(t->getNamespace(), kXsdNamespace) &&
           (equals(t->getName(), "anyType") || equals(t->getName(), "anySimpleType"));
  }

  void start_guard(xc::PSVIElement* info) {
    Open& open = open_.back();
    open.guard_started = true;
    xc::XSElementDeclaration* decl = info ? info->getElementDeclaration() : nullptr;
    xc::XSTypeDefinition* type = nullptr;
    bool xsi_type_found = open.xsi_type.has_value() && *open.xsi_type != nullptr;
    if (xsi_type_found) {
      type = *open.xsi_type;
    } else if (info != nullptr && info->getTypeDefinition() != nullptr) {
      type = info->getTypeDefinition();
    } else if (decl != nullptr) {
      type = decl->getTypeDefinition();
    }
    ElementStart start;
    start.namespace_uri = open.namespace_uri;
    start.local_name = open.local_name;
    start.decimal_typed = decimal_typed(type);
    if (open.xsi_nil) start.xsi_nil = *open.xsi_nil;
    start.xsi_type_found = xsi_type_found;
    if (decl != nullptr && decl->getTypeDefinition() != nullptr) {
      xc::XSTypeDefinition* declared = decl->getTypeDefinition();
      start.declared_type_admits_decimal = decimal_typed(declared) || is_any_type(declared);
    }
    guard_.after_element(start);
  }

  const std::array<TypeKey, 4>& keys_;
  xc::XSModel* model_ = nullptr;
  bool compiling_ = false;
  ValidationOutcome* outcome_ = nullptr;
  const std::vector<XsiNil>* nils_ = nullptr;
  std::size_t next_nil_ = 0;
  std::uint32_t ordinal_ = 0;
  DecimalGuard guard_;
  std::vector<Open> open_;
  std::vector<std::pair<std::string, std::string>> bindings_;
  std::size_t pending_bindings_ = 0;
  std::vector<SchemaIssue> errors_;
  std::unordered_map<xc::XSTypeDefinition*, bool> decimal_cache_;
};

}  // namespace

struct Adapter::Impl {
  Impl() : handler(keys) {}
  ~Impl() {
    // The parser refers to the pool; release it first.
    parser.reset();
    pool.reset();
  }
  std::array<TypeKey, 4> keys;
  std::unique_ptr<xc::XMLGrammarPool> pool;
  BundledResolver resolver;
  RunHandler handler;
  std::unique_ptr<xc::SAX2XMLReaderImpl> parser;
};

Adapter::Adapter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Adapter::~Adapter() = default;

const std::array<TypeKey, 4>& Adapter::decimal_type_keys() const { return impl_->keys; }

Result<std::unique_ptr<Adapter>, std::string> Adapter::compile() {
  ensure_platform();
  g_compiles.fetch_add(1, std::memory_order_relaxed);
  auto impl = std::make_unique<Impl>();
  xc::MemoryManager* mm = xc::XMLPlatformUtils::fgMemoryManager;
  impl->pool = std::make_unique<xc::XMLGrammarPoolImpl>(mm);
  impl->parser = std::make_unique<xc::SAX2XMLReaderImpl>(mm, impl->pool.get());
  xc::SAX2XMLReaderImpl& p = *impl->parser;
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
  p.setXMLEntityResolver(&impl->resolver);
  p.setContentHandler(&impl->handler);
  p.setErrorHandler(&impl->handler);
  // Before loadGrammar: the PSVI model is bound to the parser that loads the grammar.
  p.setPSVIHandler(&impl->handler);

  Result<std::string, std::string> root = schemas::BundledLoader().load(schemas::kRootSchemaPath);
  if (!root) return Err(root.error());
  std::u16string root_id = utf16(schemas::kRootSchemaPath);
  t_resolver_requests.emplace_back(schemas::kRootSchemaPath);
  xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(root->data()), root->size(),
                               reinterpret_cast<const XMLCh*>(root_id.c_str()), false);
  impl->handler.begin_compile();
  xc::Grammar* grammar = nullptr;
  try {
    grammar = p.loadGrammar(source, xc::Grammar::SchemaGrammarType, true);
  } catch (const xc::XMLException& e) {
    impl->handler.end_compile();
    return Err(utf8(e.getMessage()));
  } catch (const xc::OutOfMemoryException&) {
    throw std::bad_alloc();
  }
  impl->handler.end_compile();
  impl->resolver.release_texts();
  if (!impl->resolver.refused().empty()) {
    return Err(std::string(schemas::kNotBundled) + ": " + impl->resolver.refused().front());
  }
  if (!impl->handler.errors().empty()) return Err(display(impl->handler.errors().front()));
  if (grammar == nullptr) return Err(std::string("schema set did not compile"));
  impl->pool->lockPool();

  bool changed = false;
  xc::XSModel* model = impl->pool->getXSModel(changed);
  if (model == nullptr) return Err(std::string("schema set did not compile"));
  std::u16string ccts = utf16(kCctsNamespace);
  if (model->getNamespaceItem(reinterpret_cast<const XMLCh*>(ccts.c_str())) == nullptr) {
    return Err(std::string("missing CCTS namespace"));
  }
  for (std::size_t i = 0; i < kCctsDecimalTypes.size(); ++i) {
    std::u16string name = utf16(kCctsDecimalTypes[i]);
    if (model->getTypeDefinition(reinterpret_cast<const XMLCh*>(name.c_str()),
                                 reinterpret_cast<const XMLCh*>(ccts.c_str())) == nullptr) {
      return Err(std::string("missing CCTS type"));
    }
    impl->keys[i] = TypeKey{std::string(kCctsNamespace), std::string(kCctsDecimalTypes[i])};
  }
  impl->handler.set_model(model);
  return std::unique_ptr<Adapter>(new Adapter(std::move(impl)));
}

ValidationOutcome Adapter::validate(std::string_view xml, const std::vector<XsiNil>& xsi_nils) {
  ValidationOutcome outcome;
  xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                               reinterpret_cast<const XMLCh*>(kDocumentId), false);
  impl_->handler.begin_run(&outcome, &xsi_nils);
  try {
    impl_->parser->parse(source);
  } catch (const xc::XMLException& e) {
    if (!outcome.reader_error) outcome.reader_error = "Reader(\"" + utf8(e.getMessage()) + "\")";
  } catch (const xc::SAXException& e) {
    if (!outcome.reader_error) outcome.reader_error = "Reader(\"" + utf8(e.getMessage()) + "\")";
  } catch (const xc::OutOfMemoryException&) {
    impl_->handler.end_run();
    throw std::bad_alloc();
  } catch (...) {
    impl_->handler.end_run();
    throw;
  }
  impl_->handler.end_run();
  return outcome;
}

Result<Adapter*, std::string> thread_adapter() {
  // The first call of a thread compiles; its outcome, set or failure, stays for the thread.
  thread_local const Result<std::unique_ptr<Adapter>, std::string> compiled = Adapter::compile();
  if (!compiled) return Err(compiled.error());
  return compiled->get();
}

std::uint64_t compile_count() { return g_compiles.load(std::memory_order_relaxed); }

const std::vector<std::string>& resolver_requests() { return t_resolver_requests; }

}  // namespace zerqana::validation
