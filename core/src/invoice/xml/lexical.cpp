// The loader over Expat, and the event stream of a fragment. This is the only file that
// includes expat.h.
//
// The loader runs Expat without its namespace mode over the whole text in one call; namespace
// scoping, prefix resolution and the expanded-name checks are done here so that the
// messages and the order of the checks are this library's own. The XML declaration is
// checked before Expat sees the text, and a DOCTYPE stops the parse at its first byte,
// so no entity declaration is ever read.
//
// The node bound is special: a tree that reaches it stops growing but the rest of the
// text is still checked, so a fault of the text further on (a limit, a namespace fault,
// a syntax error) is reported in preference to the node bound, as it would be by a check
// of the whole text made before any tree is built. Other faults (an unknown entity, a
// second root element, text after the root) end the parse where Expat meets them.

#include <expat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "invoice/xml/lexical.h"
#include "invoice/xml/namespace_scope.h"
#include "kept_memory.h"
#include "utf8.h"
#include "thread_cache.h"

namespace zerqana::xml {
namespace {

constexpr std::string_view kMissingVersion =
    "ill-formed document: an XML declaration does not contain `version` attribute";
constexpr std::string_view kXmlnsPrefix = "xmlns";
constexpr std::size_t kHardMaxBytes = std::size_t{1} << 30;
// Bytes of text per tree node, a little under what indented invoices show: only the node
// array's first capacity for a short text (it still grows past it).
constexpr std::size_t kTypicalBytesPerNode = 20;
// Nodes per element (indentation gives most elements a text node beside them) and per
// attribute, as invoices show them: the first capacities of those arrays, which would
// otherwise grow by copying several times per load.
constexpr std::size_t kTypicalNodesPerElement = 2;
constexpr std::size_t kTypicalNodesPerAttribute = 8;
// Up to this many attributes on one tag, a repeated name is looked for pair by pair; more
// are sorted, so that a hostile tag costs n log n.
constexpr std::size_t kPairwiseAttributes = 8;

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ascii_iequals(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Checks the XML declaration, if the text opens with one, before Expat reads the text.
// Pseudo-attributes are ranked version 1, encoding 2, standalone 3 and must come in
// rising order; shapes that this scan cannot read are left for Expat to report.
std::optional<XmlError> check_declaration(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.substr(0, 5) != "<?xml" || text.size() < 6) return std::nullopt;
  if (!is_xml_space(text[5]) && text[5] != '?') return std::nullopt;  // e.g. <?xml-stylesheet
  const std::size_t close = text.find("?>");
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view body = text.substr(5, close - 5);
  if (!is_valid_utf8(body)) return XmlError::invalid_xml("invalid UTF-8 sequence in the XML declaration");

  int previous_rank = 0;
  std::optional<std::string_view> version;
  std::optional<std::string_view> encoding;
  std::size_t i = 0;
  auto skip_space = [&] { while (i < body.size() && is_xml_space(body[i])) ++i; };
  for (;;) {
    skip_space();
    if (i >= body.size()) break;
    const std::size_t name_start = i;
    while (i < body.size() && !is_xml_space(body[i]) && body[i] != '=') ++i;
    const std::string_view name = body.substr(name_start, i - name_start);
    skip_space();
    if (i >= body.size() || body[i] != '=') {
      return XmlError::invalid_xml("malformed XML declaration attribute `" + std::string(name) +
                                   "`: expected `=` and a quoted value");
    }
    ++i;
    skip_space();
    if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) {
      return XmlError::invalid_xml("malformed XML declaration attribute `" + std::string(name) +
                                   "`: value is not quoted");
    }
    const char quote = body[i++];
    const std::size_t value_end = body.find(quote, i);
    if (value_end == std::string_view::npos) {
      return XmlError::invalid_xml("malformed XML declaration attribute `" + std::string(name) +
                                   "`: missing closing quote");
    }
    const std::string_view value = body.substr(i, value_end - i);
    i = value_end + 1;

    int rank = 0;
    if (name == "version") rank = 1;
    else if (name == "encoding") rank = 2;
    else if (name == "standalone" && (value == "yes" || value == "no")) rank = 3;
    if (rank == 0) return XmlError::invalid_xml("invalid XML declaration attribute");
    if (rank <= previous_rank) return XmlError::invalid_xml("XML declaration attributes are out of order");
    previous_rank = rank;
    if (rank == 1) version = value;
    if (rank == 2) encoding = value;
  }
  if (!version) return XmlError::invalid_xml(std::string(kMissingVersion));
  if (*version != "1.0") return XmlError::unsupported_xml("XML version other than 1.0");
  if (encoding && !ascii_iequals(*encoding, "UTF-8")) {
    return XmlError::unsupported_xml("input must declare UTF-8");
  }
  return std::nullopt;
}

// Whether `name`, which Expat has read as an XML name, opens with a character that may
// start one: the characters a name may hold but not start with are "-", ".", the digits,
// U+00B7, U+0300 to U+036F and U+203F to U+2040. A name that Expat read opens with a start
// character; the part after a colon need not.
bool opens_with_name_start(std::string_view name) {
  if (name.empty()) return false;
  const auto b0 = static_cast<unsigned char>(name[0]);
  if (b0 == '-' || b0 == '.' || (b0 >= '0' && b0 <= '9')) return false;
  if (name.size() < 2) return true;
  const auto b1 = static_cast<unsigned char>(name[1]);
  if (b0 == 0xC2 && b1 == 0xB7) return false;                                 // U+00B7
  if (b0 == 0xCC || (b0 == 0xCD && b1 <= 0xAF)) return false;                // U+0300..U+036F
  if (name.size() < 3 || b0 != 0xE2) return true;
  const auto b2 = static_cast<unsigned char>(name[2]);
  return !((b1 == 0x80 && b2 == 0xBF) || (b1 == 0x81 && b2 == 0x80));      // U+203F, U+2040
}

// Expat takes a text that opens with a NUL byte or a UTF-16 byte order mark for UTF-16,
// whatever encoding it was told, and would read "<\0r\0/\0>\0" as the document <r/>. In
// UTF-8 text neither may stand there (NUL is no XML character, 0xFE and 0xFF are no UTF-8),
// so such a text is refused here as Expat refuses those bytes further on.
std::optional<XmlError> check_opening_bytes(std::string_view text) {
  const std::string_view opening = text.substr(0, 2);
  for (std::size_t i = 0; i < opening.size(); ++i) {
    const auto b = static_cast<unsigned char>(opening[i]);
    if (b == 0 || (i == 0 && (b == 0xFE || b == 0xFF))) {
      return XmlError::invalid_xml(std::string(XML_ErrorString(XML_ERROR_INVALID_TOKEN)) + " at line 1, column " +
                                   std::to_string(i + 1));
    }
  }
  return std::nullopt;
}

// Length of the prefix of a qualified name (0 when unprefixed), or nullopt when the
// name is not a QName of Namespaces in XML (empty prefix or local part, two colons, a
// local part that cannot start a name, such as "p:-x").
// Names are a few bytes long: one plain pass costs less than two library searches.
std::optional<std::uint32_t> qname_prefix_length(std::string_view name) {
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != ':') continue;
    if (colon != std::string_view::npos) return std::nullopt;
    colon = i;
  }
  if (colon == std::string_view::npos) return 0u;
  if (colon == 0 || !opens_with_name_start(name.substr(colon + 1))) return std::nullopt;
  return static_cast<std::uint32_t>(colon);
}

// Whether the byte at `at` stands where markup may open: outside every tag, comment,
// processing instruction and CDATA section that opens before it (a "<" inside an
// attribute value or a comment opens nothing). Asked only on the way out of a failed
// parse, about a text that Expat read up to `at`.
bool at_markup_level(std::string_view text, std::size_t at) {
  std::size_t i = 0;
  while (i < at) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    std::string_view close;
    std::size_t opener = 0;
    if (rest.starts_with("<!--")) {
      close = "-->";
      opener = 4;
    } else if (rest.starts_with("<![CDATA[")) {
      close = "]]>";
      opener = 9;
    } else if (rest.starts_with("<?")) {
      close = "?>";
      opener = 2;
    } else {
      // A tag ends at the first ">" outside its quoted attribute values.
      char quote = 0;
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        const char c = text[j];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (j >= at) return false;
      i = j + 1;
      continue;
    }
    const std::size_t end = text.find(close, i + opener);
    if (end == std::string_view::npos || end + close.size() > at) return false;
    i = end + close.size();
  }
  return true;
}

// Whether a "<" followed by `next` may open markup: a tag's name (bytes from 0x80 on may
// start one), an end tag's "/", the "!" of a comment or CDATA section, the "?" of a
// processing instruction.
bool may_open_markup(char next) {
  const auto b = static_cast<unsigned char>(next);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b == '/' || b == '!' ||
         b == '?' || b >= 0x80;
}

// What the markup of a text allows at most: every node but the document node and text
// nodes is made by a markup construct that starts with "<" (an element by its start tag
// alone, so not by a "</"), and a text node lies between two constructs or at an end. The
// inside of a comment, CDATA section or processing instruction is skipped, so that a "<"
// there counts nothing. Elsewhere a "<" before a byte that opens no markup (another "<", a
// space, a quote, a digit) is a fault where the parser stops, so nothing from it on is
// counted: a run of "<" in text or in an attribute value counts nothing.
struct MarkupBounds {
  std::uint64_t elements = 0;
  std::uint64_t nodes = 0;
};
MarkupBounds markup_bounds(std::string_view text) {
  static constexpr std::string_view kSkipped[][2] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  std::uint64_t opens = 0;
  std::uint64_t closes = 0;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (at + 1 == text.size() || !may_open_markup(text[at + 1])) break;
    ++opens;
    const std::string_view rest = text.substr(at);
    std::size_t next = at + 1;
    if (rest.starts_with("</")) ++closes;
    for (const auto& [open, close] : kSkipped) {
      if (!rest.starts_with(open)) continue;
      const std::size_t end = text.find(close, at + open.size());
      next = end == std::string_view::npos ? text.size() : end + close.size();
      break;
    }
    at = next;
  }
  const std::uint64_t elements = opens - closes;
  return {elements, 1 + elements + (opens + 1)};
}

// What a well-formed text of `bytes` bytes holds at most, whatever its markup. An element
// takes 4 bytes of it at least ("<a/>", or a start tag of 3 and an end tag of 4), and an
// attribute 5 (` a=""`). A text node takes a byte, and each lies between two of the
// text's tags, comments and processing instructions (of 3 bytes at least, 5 for "<?a?>",
// 7 for "<!---->"), so nodes are densest as text and empty elements in turn, two in 5
// bytes ("x<a/>"); the document node and the document element come beside them.
lexical::ArrayCapacities most_in_text(std::size_t bytes) {
  return {2 * bytes / 5 + 2, bytes / 4, bytes / 5};
}

// Expat errors that a well-formed, bounded text can still meet only while the tree is
// built (entities, a second root, a misplaced declaration): behind them the node bound
// is the fault to report.
bool is_tree_fault(XML_Error code) {
  return code == XML_ERROR_UNDEFINED_ENTITY || code == XML_ERROR_JUNK_AFTER_DOC_ELEMENT ||
         code == XML_ERROR_MISPLACED_XML_PI || code == XML_ERROR_NO_ELEMENTS;
}

// Texts up to this long leave the builder's working vectors to the thread for the next load.
// What a longer (perhaps hostile) text made them grow to, a few tags with very many
// attributes for instance, is given back instead of being held by the thread.
constexpr std::size_t kKeptStateTextBytes = std::size_t{256} << 10;

// Small blocks that Expat's parsers on one thread have freed, kept for their next requests.
// After a reset Expat allocates one record again for every distinct element and attribute
// name of the text, and frees them all at the next reset: a thread loading invoice after
// invoice would otherwise hand the same hundred-odd blocks to the C library and take them
// back at every load. Expat's memory functions carry no context, so each block starts with
// a header holding its usable size; a block is recycled by size class (16-byte steps up to
// kLargestKeptBlock) while the cache holds fewer than kKeptBytes (headers included), else
// freed at once.
// Blocks are plain C-library blocks, so whatever thread frees one is safe; the cache only
// ever holds blocks no parser refers to, and is emptied when its thread ends.
class BlockCache {
 public:
  static constexpr std::size_t kHeader = KeptBlocks<1>::kHeader;
  static constexpr std::size_t kStep = 16;
  static constexpr std::size_t kLargestKeptBlock = 256;
  static constexpr std::size_t kKeptBytes = std::size_t{64} << 10;

  // The thread's cache while its kept parser's holder is alive, else nullptr.
  static BlockCache*& current() noexcept {
    thread_local constinit BlockCache* cache = nullptr;
    return cache;
  }

  static void* allocate(std::size_t size) noexcept {
    if (size > SIZE_MAX - kHeader - kStep) return nullptr;
    const std::size_t usable = size <= kLargestKeptBlock ? std::max(kStep, (size + kStep - 1) / kStep * kStep) : size;
    BlockCache* cache = current();
    void* block = cache != nullptr && usable <= kLargestKeptBlock ? cache->blocks_.take(class_of(usable), usable)
                                                                   : nullptr;
    if (block == nullptr) block = std::malloc(kHeader + usable);
    if (block == nullptr) return nullptr;
    std::memcpy(block, &usable, sizeof usable);
    live_ += usable;
    return static_cast<char*>(block) + kHeader;
  }

  static void release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    const std::size_t usable = usable_size(block);
    live_ -= usable;
    BlockCache* cache = current();
    if (usable <= kLargestKeptBlock && cache != nullptr &&
        cache->blocks_.give(block, class_of(usable), usable, kKeptBytes)) {
      return;
    }
    std::free(block);
  }

  static void* reallocate(void* pointer, std::size_t size) noexcept {
    if (pointer == nullptr) return allocate(size);
    void* block = static_cast<char*>(pointer) - kHeader;
    const std::size_t usable = usable_size(block);
    if (size <= usable) return pointer;
    if (usable > kLargestKeptBlock) {  // never a cached size: the C library resizes it
      if (size > SIZE_MAX - kHeader) return nullptr;
      void* grown = std::realloc(block, kHeader + size);
      if (grown == nullptr) return nullptr;
      std::memcpy(grown, &size, sizeof size);
      live_ += size - usable;
      return static_cast<char*>(grown) + kHeader;
    }
    void* moved = allocate(size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, pointer, usable);
    release(pointer);
    return moved;
  }

  // The usable bytes of the blocks Expat's parsers on this thread hold now (every parser is
  // made, used and freed on one thread).
  static std::size_t live_bytes() noexcept { return live_; }

 private:
  static std::size_t class_of(std::size_t usable) noexcept { return usable / kStep - 1; }

  static inline thread_local constinit std::size_t live_ = 0;

  static std::size_t usable_size(const void* block) noexcept {
    std::size_t usable;
    std::memcpy(&usable, block, sizeof usable);
    return usable;
  }

  KeptBlocks<kLargestKeptBlock / kStep> blocks_;
};

const XML_Memory_Handling_Suite kRecyclingMemory = {&BlockCache::allocate, &BlockCache::reallocate,
                                                    &BlockCache::release};

XML_Parser create_parser() { return XML_ParserCreate_MM("UTF-8", &kRecyclingMemory, nullptr); }

// An Expat parser the calling thread keeps between parses: creating one costs about as
// much as parsing a small document, and a reset keeps its buffers and tables (its input
// buffer grows to the longest text it read). A parse takes the thread's parser (or a new one
// when a parse on this thread holds it already) and hands it back when it ends, unless what
// the thread's parsers hold then does not fit the thread's budget of kept memory.
class KeptParser {
 public:
  KeptParser() : parser_(take()), exceptions_(std::uncaught_exceptions()) {
    if (parser_ == nullptr) {
      parser_ = create_parser();
    } else if (XML_ParserReset(parser_, "UTF-8") == XML_FALSE) {
      XML_ParserFree(parser_);
      parser_ = create_parser();
    }
    if (parser_ == nullptr) throw std::bad_alloc();
    XML_SetHashSalt(parser_, next_salt());
  }
  // A parser left by an exception thrown through Expat's frames is not used again.
  ~KeptParser() {
    Holder& holder = kept();
    if (std::uncaught_exceptions() == exceptions_ && holder.parser == nullptr &&
        holder.bytes.admit(BlockCache::live_bytes())) {
      holder.parser = parser_;
    } else {
      XML_ParserFree(parser_);
    }
  }
  KeptParser(const KeptParser&) = delete;
  KeptParser& operator=(const KeptParser&) = delete;

  XML_Parser get() const noexcept { return parser_; }

 private:
  // The block cache is the first member so that it outlives the parser freed into it.
  struct Holder {
    BlockCache blocks;
    XML_Parser parser = nullptr;
    KeptBytes bytes;  // what the kept parser holds
    Holder() { BlockCache::current() = &blocks; }
    ~Holder() {
      if (parser != nullptr) XML_ParserFree(parser);
      parser = nullptr;
      BlockCache::current() = nullptr;
    }
  };
  static Holder& kept() { return ThreadCache<Holder>::get(); }

  static XML_Parser take() {
    Holder& holder = kept();
    holder.bytes.release();
    return std::exchange(holder.parser, nullptr);
  }

  // Expat salts its name tables against crafted collisions, by default from the system's
  // random source at every parse, which costs a system call each time. Each thread draws
  // one random base instead and varies it per parse; no salt repeats on a thread.
  static unsigned long next_salt() {
    thread_local const std::optional<unsigned long> base = random_base();
    thread_local unsigned long parses = 0;
    if (!base) return 0;  // zero asks Expat for a salt of its own, as it did before
    const unsigned long salt = *base + ++parses * 0x9E3779B97F4A7C15ul;
    return salt == 0 ? 1 : salt;
  }
  static std::optional<unsigned long> random_base() {
    try {
      std::random_device source;
      return (static_cast<unsigned long>(source()) << 32) ^ source();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  XML_Parser parser_;
  int exceptions_;
};

// Takes the calling thread's instance of `T` for one use, or a fresh one while another use
// on this thread holds it; hands it back afterwards, so that its vectors keep their capacity
// (after a text up to kKeptStateTextBytes long).
template <class T>
class Kept {
 public:
  explicit Kept(std::size_t text_bytes) : value_(std::move(slot())), keep_(text_bytes <= kKeptStateTextBytes) {
    if (value_ == nullptr) value_ = std::make_unique<T>();
  }
  ~Kept() {
    if (keep_ && slot() == nullptr) slot() = std::move(value_);
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

  T& operator*() const noexcept { return *value_; }

 private:
  static std::unique_ptr<T>& slot() { return ThreadCache<std::unique_ptr<T>>::get(); }

  std::unique_ptr<T> value_;
  bool keep_;
};

}  // namespace

class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, const XmlLimits& limits, Document reuse = {})
      : text_(text),
        limits_(limits),
        depth_bound_(std::min<std::uint64_t>(limits.max_depth, kMaxDepth)),
        doc_(std::move(reuse)),
        workspace_(text.size()),
        ws_(*workspace_) {
    doc_.clear();
  }

  Result<Document, XmlError> run() {
    if (auto e = check_opening_bytes(text_)) return Err(std::move(*e));
    if (auto e = check_declaration(text_)) return Err(std::move(*e));

    ws_.clear();
    reserve_arenas();
    // The XML namespace is bound everywhere; its URI sits at the start of the arena.
    xml_uri_ = intern(kXmlNamespace);
    scope_.bind("xml", Binding{{intern("xml"), xml_uri_}});
    doc_.source_ = text_;
    Document::Node document;
    document.kind = static_cast<std::uint8_t>(NodeKind::Document);
    document.end = static_cast<std::uint32_t>(text_.size());
    doc_.nodes_.push_back(document);
    open_.push_back({Document::kDocumentNode, kNoNode});

    const KeptParser kept_parser;
    XML_Parser parser = kept_parser.get();
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &TreeBuilder::on_start, &TreeBuilder::on_end);
    XML_SetCharacterDataHandler(parser, &TreeBuilder::on_characters);
    XML_SetCommentHandler(parser, &TreeBuilder::on_comment);
    XML_SetProcessingInstructionHandler(parser, &TreeBuilder::on_pi);
    XML_SetCdataSectionHandler(parser, &TreeBuilder::on_cdata_start, &TreeBuilder::on_cdata_end);
    XML_SetStartDoctypeDeclHandler(parser, &TreeBuilder::on_doctype);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    static const char kEmpty[] = "";
    const char* data = text_.empty() ? kEmpty : text_.data();
    const XML_Status status = XML_Parse(parser, data, static_cast<int>(text_.size()), XML_TRUE);
    std::optional<XmlError> failure = std::move(error_);
    if (!failure && status != XML_STATUS_OK) failure = expat_failure(parser);
    parser_ = nullptr;
    if (failure) return Err(std::move(*failure));
    if (tree_full_) return Err(XmlError::limit(kLimitDomNodes));
    doc_.nodes_[0].subtree_end = static_cast<NodeId>(doc_.nodes_.size());
    doc_.document_element_ = doc_.first_child_element(Document::kDocumentNode);
    rank_namespaces();
    return std::move(doc_);
  }

 private:
  using StrRef = Document::StrRef;

  // ---- Expat callbacks -------------------------------------------------------------
  static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<TreeBuilder*>(self)->start(name, atts);
  }
  static void XMLCALL on_end(void* self, const XML_Char*) { static_cast<TreeBuilder*>(self)->end(); }
  static void XMLCALL on_characters(void* self, const XML_Char* s, int len) {
    static_cast<TreeBuilder*>(self)->characters(std::string_view(s, static_cast<std::size_t>(len)));
  }
  static void XMLCALL on_comment(void* self, const XML_Char* data) {
    static_cast<TreeBuilder*>(self)->comment(data);
  }
  static void XMLCALL on_pi(void* self, const XML_Char* target, const XML_Char* data) {
    static_cast<TreeBuilder*>(self)->processing_instruction(target, data);
  }
  static void XMLCALL on_cdata_start(void* self) { static_cast<TreeBuilder*>(self)->cdata_start(); }
  static void XMLCALL on_cdata_end(void* self) { static_cast<TreeBuilder*>(self)->cdata_end(); }
  static void XMLCALL on_doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<TreeBuilder*>(self)->fail(XmlError::unsupported_xml("DTD declarations"));
  }

  // ---- Events ----------------------------------------------------------------------
  void start(std::string_view name, const XML_Char** atts) {
    if (error_) return;
    const std::size_t tag_start = current_index();
    close_text(tag_start);
    const std::size_t tag_end = tag_start + current_count();
    markup_end_ = tag_end;
    attributes_.clear();
    for (const XML_Char** a = atts; *a != nullptr; a += 2) attributes_.emplace_back(a[0], a[1]);
    doc_.most_attributes_on_element_ = std::max(doc_.most_attributes_on_element_, attributes_.size());

    // The element's own namespace declarations open its scope.
    scope_marks_.push_back(scope_.open());
    own_declarations_.clear();
    for (const auto& [attribute, value] : attributes_) {
      if (!declare(attribute, value)) return;
    }
    // Only an element's own declarations add to those in force (the built-in xml binding is
    // the scope's first entry).
    if (!own_declarations_.empty()) {
      doc_.most_declarations_in_scope_ = std::max(doc_.most_declarations_in_scope_, scope_.open() - 1);
    }

    // The element's name resolves in that scope.
    const auto prefix_length = qname_prefix_length(name);
    if (!prefix_length) return fail(XmlError::invalid_xml("invalid qualified element name `" + std::string(name) + "`"));
    const std::string_view prefix = name.substr(0, *prefix_length);
    const Binding* binding = scope_.lookup(prefix);
    if (!prefix.empty() && binding == nullptr) return fail(XmlError::invalid_xml("undeclared element prefix"));

    if (++elements_ > limits_.max_elements) return fail(XmlError::limit(kLimitElements));
    if (depth_ + 1 > depth_bound_) return fail(XmlError::limit(kLimitDepth));

    if (!check_attributes()) return;

    ++depth_;
    NodeId id = kNoNode;
    if (add_node(NodeKind::Element, tag_start, tag_end, id)) {
      Document::ElementRec rec;
      rec.qname = intern(name);
      rec.prefix_length = *prefix_length;
      if (binding != nullptr && binding->declared.uri.length != 0) {
        rec.ns_uri = binding->declared.uri;
        rec.has_ns = true;
      }
      rec.ns_begin = static_cast<std::uint32_t>(doc_.namespaces_.size());
      rec.ns_count = static_cast<std::uint32_t>(own_declarations_.size());
      if (!own_declarations_.empty()) {
        doc_.namespaces_.insert(doc_.namespaces_.end(), own_declarations_.begin(), own_declarations_.end());
      }
      rec.attr_begin = static_cast<std::uint32_t>(doc_.attributes_.size());
      for (const PendingAttribute& p : pending_) {
        Document::AttributeRec a;
        a.qname = intern(p.qname);
        a.prefix_length = p.prefix_length;
        a.ns_uri = p.ns_uri;
        a.has_ns = p.has_ns;
        a.ns_id = p.ns_id;
        a.value = intern(p.value);
        doc_.attributes_.push_back(a);
      }
      rec.attr_count = static_cast<std::uint32_t>(pending_.size());
      doc_.nodes_[id].element = static_cast<std::uint32_t>(doc_.elements_.size());
      doc_.elements_.push_back(rec);
    }
    open_.push_back({id, kNoNode});
  }

  void end() {
    if (error_) return;
    // An empty-element tag reports its end with no bytes of its own.
    const std::size_t count = current_count();
    const std::size_t at = open_text_ != kNoNode || count != 0 ? current_index() : 0;
    close_text(at);
    if (count != 0) markup_end_ = at + count;
    scope_.close(scope_marks_.back());
    scope_marks_.pop_back();
    --depth_;
    const NodeId id = open_.back().id;
    open_.pop_back();
    if (id == kNoNode) return;
    Document::Node& node = doc_.nodes_[id];
    if (count != 0) node.end = static_cast<std::uint32_t>(at + count);
    node.subtree_end = static_cast<NodeId>(doc_.nodes_.size());
  }

  void characters(std::string_view s) {
    if (error_ || tree_full_) return;
    if (open_text_ == kNoNode) {
      const std::size_t start = pending_cdata_ ? cdata_start_ : markup_end_;
      NodeId id;
      // The end is set when the markup after the text closes it (close_text).
      if (!add_node(NodeKind::Text, start, start, id)) return;
      open_text_ = id;
      doc_.nodes_[id].data = StrRef{static_cast<std::uint32_t>(doc_.chars_.size()), 0};
    }
    pending_cdata_ = false;
    // Nothing else enters the arena while a text node is open, so it grows in place.
    Document::Node& node = doc_.nodes_[open_text_];
    check_room(s.size());
    doc_.chars_.append(s);
    node.data.length += static_cast<std::uint32_t>(s.size());
  }

  void cdata_start() {
    if (error_) return;
    if (open_text_ == kNoNode) {
      pending_cdata_ = true;
      cdata_start_ = current_index();
    }
  }

  void cdata_end() {
    if (error_) return;
    pending_cdata_ = false;
    markup_end_ = current_index() + current_count();
    if (open_text_ != kNoNode) doc_.nodes_[open_text_].end = static_cast<std::uint32_t>(markup_end_);
  }

  void comment(const XML_Char* data) {
    if (error_) return;
    const std::size_t start = current_index();
    close_text(start);
    markup_end_ = start + current_count();
    NodeId id;
    if (!add_node(NodeKind::Comment, start, markup_end_, id)) return;
    doc_.nodes_[id].data = intern(data);
  }

  void processing_instruction(const XML_Char* target, const XML_Char* data) {
    if (error_) return;
    // Namespaces in XML leave no colon to a processing instruction's target.
    if (std::strchr(target, ':') != nullptr) {
      fail(XmlError::invalid_xml("invalid processing instruction target `" + std::string(target) + "`"));
      return;
    }
    const std::size_t start = current_index();
    close_text(start);
    markup_end_ = start + current_count();
    NodeId id;
    if (!add_node(NodeKind::ProcessingInstruction, start, markup_end_, id)) return;
    doc_.nodes_[id].data = intern(target);
    doc_.nodes_[id].data2 = intern(data);
  }

  // ---- Namespaces and attributes ---------------------------------------------------
  // A declaration in force while the text is read, with its URI's number once given.
  static constexpr std::uint32_t kUnnumbered = 0xFFFFFFFFu;
  struct Binding {
    Document::NamespaceRec declared;
    std::uint32_t uri_id = kUnnumbered;
  };

  // Records one attribute if it is a namespace declaration; false after a failure.
  bool declare(std::string_view name, std::string_view uri) {
    std::string_view prefix;
    if (name.substr(0, kXmlnsPrefix.size()) != kXmlnsPrefix) {
      return true;
    } else if (name == kXmlnsPrefix) {
      prefix = "";
    } else if (name.substr(0, 6) == "xmlns:") {
      prefix = name.substr(6);
      if (!opens_with_name_start(prefix) || prefix.find(':') != std::string_view::npos) {
        fail(XmlError::invalid_xml("invalid namespace declaration `" + std::string(name) + "`"));
        return false;
      }
    } else {
      return true;
    }
    if (prefix == "xml" && uri != kXmlNamespace) {
      fail(XmlError::invalid_xml("reserved prefix (xml) must not be undeclared or bound to another namespace name"));
      return false;
    }
    if (prefix == kXmlnsPrefix) {
      fail(XmlError::invalid_xml("reserved prefix (xmlns) must not be declared or undeclared"));
      return false;
    }
    if ((uri == kXmlNamespace && prefix != "xml") || uri == kXmlnsNamespace) {
      fail(XmlError::invalid_xml("prefix must not be bound to one of the reserved namespace names"));
      return false;
    }
    if (!prefix.empty() && uri.empty()) {
      fail(XmlError::invalid_xml("cannot undeclare the prefix `" + std::string(prefix) + "`"));
      return false;
    }
    const Document::NamespaceRec rec{intern(prefix), intern(uri)};
    own_declarations_.push_back(rec);
    scope_.bind(doc_.str(rec.prefix), Binding{rec});  // the arena's copy outlives the tag
    return true;
  }

  // The number of the binding's URI text (Document::AttributeRec::ns_id), given when an
  // attribute first needs it: most declarations (an invoice's) qualify no attribute and are
  // never numbered, and none is numbered twice.
  std::uint32_t uri_id(Binding& binding) {
    if (binding.uri_id == kUnnumbered) binding.uri_id = number(binding.declared.uri);
    return binding.uri_id;
  }

  // The number of `uri`'s text: the same for the same text. The text is hashed once, and
  // compared in full only with a URI of the same length and hash, so numbering costs about
  // the bytes of the declarations numbered however their URIs repeat or resemble each other.
  std::uint32_t number(StrRef uri) {
    if (uri.length == 0) return 0;
    std::vector<UriSlot>& slots = ws_.uri_slots;
    std::vector<StrRef>& uris = ws_.uris;
    if (uris.empty()) uris.push_back(StrRef{});  // id 0, the empty URI, is never in the table
    if (uris.size() * 2 > slots.size()) {  // doubled; the slots keep their hashes
      std::vector<UriSlot>& old = ws_.old_uri_slots;
      old.swap(slots);
      slots.assign(std::max<std::size_t>(kFirstUriSlots, old.size() * 2), UriSlot{});
      for (const UriSlot& moved : old) {
        if (moved.id != 0) slots[free_uri_slot(moved.hash)] = moved;
      }
      old.clear();
    }
    const std::string_view text = doc_.str(uri);
    const std::uint64_t h = seeded_hash(text);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      UriSlot& slot = slots[i];
      if (slot.id == 0) {
        slot = UriSlot{h, uri.length, static_cast<std::uint32_t>(uris.size())};
        uris.push_back(uri);
        return slot.id;
      }
      if (slot.hash == h && slot.length == uri.length && doc_.str(uris[slot.id]) == text) return slot.id;
    }
  }
  std::size_t free_uri_slot(std::uint64_t h) const {
    const std::vector<UriSlot>& slots = ws_.uri_slots;
    const std::size_t mask = slots.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots[i].id != 0) i = (i + 1) & mask;
    return i;
  }

  // Gives each URI number its rank in the text order of the distinct URIs numbered (the
  // empty URI first): one sort of those URIs, each compared with a handful of others.
  void rank_namespaces() {
    std::vector<StrRef>& uris = ws_.uris;
    if (uris.empty()) uris.push_back(StrRef{});
    if (uris.size() <= 2) {  // at most one namespace: its rank is its number
      doc_.namespace_ranks_.assign({0, 1});
      return;
    }
    std::vector<std::uint32_t>& by_text = ws_.uris_by_text;
    by_text.clear();
    for (std::uint32_t id = 1; id < uris.size(); ++id) by_text.push_back(id);
    std::sort(by_text.begin(), by_text.end(),
              [&](std::uint32_t a, std::uint32_t b) { return doc_.str(uris[a]) < doc_.str(uris[b]); });
    doc_.namespace_ranks_.assign(uris.size(), 0);
    for (std::size_t k = 0; k < by_text.size(); ++k) doc_.namespace_ranks_[by_text[k]] = static_cast<std::uint32_t>(k + 1);
  }

  struct PendingAttribute {
    std::string_view qname;
    std::uint32_t prefix_length = 0;
    StrRef ns_uri;
    bool has_ns = false;
    std::uint32_t ns_id = 0;
    std::string_view value;
  };

  // Resolves the tag's attributes into pending_ and refuses an unbound prefix or a
  // repeated expanded name, whichever comes first in source order.
  bool check_attributes() {
    pending_.clear();
    if (attributes_.empty()) return true;  // most elements carry none
    std::optional<std::size_t> unbound;  // index in pending_ order of the first unbound prefix
    for (const auto& [name, value] : attributes_) {
      if (name == kXmlnsPrefix || name.substr(0, 6) == "xmlns:") continue;
      const auto prefix_length = qname_prefix_length(name);
      if (!prefix_length) {
        fail(XmlError::invalid_xml("invalid qualified attribute name `" + std::string(name) + "`"));
        return false;
      }
      PendingAttribute p;
      p.qname = name;
      p.prefix_length = *prefix_length;
      p.value = value;
      if (*prefix_length != 0) {
        Binding* binding = scope_.lookup(name.substr(0, *prefix_length));
        if (binding == nullptr) {
          unbound = pending_.size();
          pending_.push_back(p);
          break;  // nothing after the unbound prefix is looked at
        }
        p.ns_uri = binding->declared.uri;
        p.ns_id = uri_id(*binding);
        p.has_ns = true;
      }
      pending_.push_back(p);
    }
    // The first attribute whose expanded name repeats an earlier one. A namespace is
    // compared by its URI's number, which is equal exactly when the texts are.
    const std::size_t checked = unbound ? *unbound : pending_.size();
    std::optional<std::size_t> duplicate;
    auto key = [this](std::size_t i) {
      const PendingAttribute& p = pending_[i];
      const std::string_view local = p.prefix_length == 0 ? p.qname : p.qname.substr(p.prefix_length + 1);
      return std::pair<std::uint32_t, std::string_view>(p.ns_id, local);
    };
    if (checked > 1 && checked <= kPairwiseAttributes) {
      for (std::size_t k = 1; k < checked && !duplicate; ++k) {
        for (std::size_t j = 0; j < k; ++j) {
          if (key(j) == key(k)) {
            duplicate = k;
            break;
          }
        }
      }
    } else if (checked > 1) {
      std::vector<std::size_t>& order = order_;
      order.resize(checked);
      for (std::size_t i = 0; i < checked; ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return key(x) < key(y); });
      for (std::size_t k = 1; k < order.size(); ++k) {
        if (key(order[k]) == key(order[k - 1]) && (!duplicate || order[k] < *duplicate)) duplicate = order[k];
      }
    }
    if (duplicate) {
      fail(XmlError::invalid_xml("duplicate expanded attribute name"));
      return false;
    }
    if (unbound) {
      fail(XmlError::invalid_xml("undeclared attribute prefix"));
      return false;
    }
    return true;
  }

  // ---- Tree ------------------------------------------------------------------------
  // Sizes the character arena once from the text, so that it never grows while loading:
  // every name, value and text it holds comes from its own bytes of the text (references
  // only shrink), beside the xml binding. The other arrays take their first capacities.
  void reserve_arenas() {
    doc_.chars_.reserve(text_.size() + kXmlNamespace.size() + 3);
    const lexical::ArrayCapacities first = lexical::first_capacities(text_, limits_);
    doc_.nodes_.reserve(first.nodes);
    doc_.elements_.reserve(first.elements);
    doc_.attributes_.reserve(first.attributes);
  }

  // Appends a node under the innermost open element; false once the node bound is reached.
  bool add_node(NodeKind kind, std::size_t start, std::size_t end, NodeId& out) {
    if (tree_full_) return false;
    OpenElement& open = open_.back();
    const NodeId parent = open.id;
    if (parent == kNoNode) return false;
    // The document node is not counted against the bound.
    if (doc_.nodes_.size() - 1 >= limits_.max_dom_nodes) {
      tree_full_ = true;
      return false;
    }
    const auto id = static_cast<NodeId>(doc_.nodes_.size());
    Document::Node node;
    node.kind = static_cast<std::uint8_t>(kind);
    node.parent = parent;
    node.start = static_cast<std::uint32_t>(start);
    node.end = static_cast<std::uint32_t>(end);
    node.subtree_end = id + 1;
    doc_.nodes_.push_back(node);
    NodeId& last = open.last_child;
    if (last == kNoNode) doc_.nodes_[parent].first_child = id;
    else doc_.nodes_[last].next_sibling = id;
    last = id;
    out = id;
    return true;
  }

  // Text runs up to the markup that closes it, whose first byte (`at`) the parser is at:
  // every piece of character data in between is part of the text (no entity but the
  // predefined ones and character references is ever expanded).
  void close_text(std::size_t at) {
    if (open_text_ != kNoNode) doc_.nodes_[open_text_].end = static_cast<std::uint32_t>(at);
    open_text_ = kNoNode;
    pending_cdata_ = false;
  }

  // The namespace scope holds views of the arena, so it must never move: reserve_arenas
  // sized it for the whole text.
  void check_room(std::size_t bytes) const {
    if (doc_.chars_.size() + bytes > doc_.chars_.capacity()) throw std::logic_error("XML arena sized too small");
  }

  StrRef intern(std::string_view s) {
    check_room(s.size());
    StrRef r{static_cast<std::uint32_t>(doc_.chars_.size()), static_cast<std::uint32_t>(s.size())};
    doc_.chars_.append(s);
    return r;
  }

  void fail(XmlError e) {
    if (!error_) error_ = std::move(e);
    XML_StopParser(parser_, XML_FALSE);
  }

  std::size_t current_index() const { return static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_)); }
  std::size_t current_count() const { return static_cast<std::size_t>(XML_GetCurrentByteCount(parser_)); }

  XmlError expat_failure(XML_Parser parser) const {
    const XML_Error code = XML_GetErrorCode(parser);
    // The C library had no memory for Expat: the text may be fine, so no XML error.
    if (code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
    if (code == XML_ERROR_NO_ELEMENTS && depth_ > 0) return XmlError::invalid_xml("unclosed element");
    // Expat reports a misplaced markup at one of its first bytes; the markup itself
    // decides the message for a DOCTYPE anywhere and an end tag with nothing open (a "<"
    // in an attribute value or a comment is no markup).
    const auto at = XML_GetCurrentByteIndex(parser);
    if (at >= 0 && static_cast<std::size_t>(at) < text_.size()) {
      const auto pos = static_cast<std::size_t>(at);
      const std::size_t lt = text_.rfind('<', pos);
      if (lt != std::string_view::npos && pos - lt <= 2 && at_markup_level(text_, lt)) {
        const std::string_view markup = text_.substr(lt);
        if (markup.substr(0, 9) == "<!DOCTYPE") return XmlError::unsupported_xml("DTD declarations");
        if (depth_ == 0 && markup.substr(0, 2) == "</") return XmlError::invalid_xml("unexpected closing tag");
      }
    }
    if (tree_full_ && is_tree_fault(code)) return XmlError::limit(kLimitDomNodes);
    std::string message = XML_ErrorString(code);
    message += " at line " + std::to_string(XML_GetCurrentLineNumber(parser));
    message += ", column " + std::to_string(XML_GetCurrentColumnNumber(parser) + 1);
    return XmlError::invalid_xml(std::move(message));
  }

  struct OpenElement {
    NodeId id;          // kNoNode: not in the tree
    NodeId last_child;  // its last child so far
  };

  // A slot of the URI table: empty while id is 0.
  struct UriSlot {
    std::uint64_t hash = 0;
    std::uint32_t length = 0;
    std::uint32_t id = 0;
  };
  static constexpr std::size_t kFirstUriSlots = 16;

  // The builder's working vectors, kept by each thread from one load to the next.
  struct Workspace {
    std::vector<OpenElement> open;  // document node, then open elements
    NamespaceScope<Binding> scope;
    std::vector<std::size_t> scope_marks;                  // scope mark of each open element
    std::vector<Document::NamespaceRec> own_declarations;  // of the start tag being read
    std::vector<PendingAttribute> pending;                 // its attributes, resolved
    std::vector<std::pair<std::string_view, std::string_view>> attributes;  // its attributes as Expat gives them
    std::vector<std::size_t> order;  // attribute indexes, sorted to find a repeated name
    std::vector<UriSlot> uri_slots;  // the table of distinct namespace URIs
    std::vector<UriSlot> old_uri_slots;  // the table before it last doubled
    std::vector<StrRef> uris;        // each URI by number (0: the empty URI)
    std::vector<std::uint32_t> uris_by_text;

    void clear() noexcept {
      open.clear();
      uri_slots.clear();
      uris.clear();
      scope.clear();
      scope_marks.clear();
      own_declarations.clear();
      pending.clear();
      attributes.clear();
    }
  };

  std::string_view text_;
  XmlLimits limits_;
  std::uint64_t depth_bound_;
  XML_Parser parser_ = nullptr;
  Document doc_;
  std::optional<XmlError> error_;
  std::uint64_t elements_ = 0;
  std::uint64_t depth_ = 0;
  bool tree_full_ = false;
  NodeId open_text_ = kNoNode;
  bool pending_cdata_ = false;
  std::size_t cdata_start_ = 0;
  // Where the last markup the parser reported ends. Inside the document element character
  // data follows markup directly, so a text node starts there; the parser need not be asked.
  std::size_t markup_end_ = 0;
  StrRef xml_uri_;
  Kept<Workspace> workspace_;
  Workspace& ws_;
  std::vector<OpenElement>& open_ = ws_.open;
  NamespaceScope<Binding>& scope_ = ws_.scope;
  std::vector<std::size_t>& scope_marks_ = ws_.scope_marks;
  std::vector<Document::NamespaceRec>& own_declarations_ = ws_.own_declarations;
  std::vector<PendingAttribute>& pending_ = ws_.pending;
  std::vector<std::pair<std::string_view, std::string_view>>& attributes_ = ws_.attributes;
  std::vector<std::size_t>& order_ = ws_.order;
};


namespace lexical {

Result<Document, XmlError> document_with_limits(std::string_view text, const XmlLimits& limits) {
  return document_reusing(text, limits, Document());
}

Result<Document, XmlError> document_reusing(std::string_view text, const XmlLimits& limits, Document reuse) {
  if (text.size() > limits.max_bytes) return Err(XmlError::limit(kLimitInputBytes));
  // The tree keeps 32-bit offsets and its arena holds at most about one copy of the
  // text, so larger bounds than this are not honoured whatever the caller passes.
  if (text.size() > kHardMaxBytes) return Err(XmlError::limit(kLimitInputBytes));
  TreeBuilder builder(text, limits, std::move(reuse));
  return builder.run();
}

ArrayCapacities first_capacities(std::string_view text, const XmlLimits& limits) {
  std::uint64_t nodes = text.size() / kTypicalBytesPerNode + 1;
  std::uint64_t elements = nodes / kTypicalNodesPerElement;
  std::uint64_t attributes = nodes / kTypicalNodesPerAttribute;
  // A long text's markup is counted: growing the arrays by copying would move megabytes, and
  // their first capacities are what the thread keeps for the next load.
  if (text.size() >= kCountedMarkupBytes) {
    const MarkupBounds bounds = markup_bounds(text);
    nodes = bounds.nodes;
    elements = attributes = bounds.elements;
  }
  // A text of many "<" counts high: no more than a well-formed text of its length holds,
  // nor than the bounds let a load hold.
  const ArrayCapacities most = most_in_text(text.size());
  const std::uint64_t most_nodes = std::min<std::uint64_t>(limits.max_dom_nodes + 1ull, most.nodes);
  const std::uint64_t most_elements = std::min({limits.max_elements + 1, most_nodes, std::uint64_t{most.elements}});
  return {static_cast<std::size_t>(std::min(nodes, most_nodes)),
          static_cast<std::size_t>(std::min(elements, most_elements)),
          static_cast<std::size_t>(std::min({attributes, most_elements, std::uint64_t{most.attributes}}))};
}

namespace {

// The trees a thread keeps for its ScratchTrees: a few, within the thread's budget.
struct KeptTrees {
  static constexpr std::size_t kTrees = 2;
  std::array<Document, kTrees> trees;
  std::array<KeptBytes, kTrees> bytes;
  std::size_t count = 0;
};

}  // namespace

ScratchTree::ScratchTree() {
  KeptTrees& kept = ThreadCache<KeptTrees>::get();
  if (kept.count == 0) return;
  --kept.count;
  kept.bytes[kept.count].release();
  tree_ = std::move(kept.trees[kept.count]);
}

ScratchTree::~ScratchTree() {
  tree_.clear();  // no view of a text that is about to go stays behind
  KeptTrees* kept = ThreadCache<KeptTrees>::if_alive();
  if (kept == nullptr || kept->count == KeptTrees::kTrees || !kept->bytes[kept->count].admit(tree_.held_bytes())) return;
  kept->trees[kept->count++] = std::move(tree_);
}

Result<void, XmlError> ScratchTree::load(std::string_view text, const XmlLimits& limits) {
  auto loaded = document_reusing(text, limits, std::move(tree_));
  if (!loaded) {
    tree_.clear();  // what the move left behind, emptied: never a stale document element
    return Err(std::move(loaded).error());
  }
  tree_ = std::move(loaded).value();
  return {};
}

namespace {

// Hands Expat's callbacks on to an EventHandler; a handler's false stops the parser.
class EventStream {
 public:
  EventStream(XML_Parser parser, std::string_view fragment, EventHandler& handler)
      : parser_(parser), fragment_(fragment), handler_(handler) {}

  Result<void, std::string> run() {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &EventStream::on_start, &EventStream::on_end);
    XML_SetCharacterDataHandler(parser_, &EventStream::on_text);
    XML_SetCdataSectionHandler(parser_, &EventStream::on_cdata_start, &EventStream::on_cdata_end);
    XML_SetCommentHandler(parser_, &EventStream::on_comment);
    XML_SetProcessingInstructionHandler(parser_, &EventStream::on_pi);
    XML_SetXmlDeclHandler(parser_, &EventStream::on_xml_declaration);
    XML_SetStartDoctypeDeclHandler(parser_, &EventStream::on_doctype);
    // Expat takes int lengths; a longer text goes in in pieces.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    std::size_t offset = 0;
    do {
      const std::size_t length = std::min(kChunk, fragment_.size() - offset);
      const bool last = offset + length == fragment_.size();
      const XML_Status status =
          XML_Parse(parser_, fragment_.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
      if (stopped_) return {};
      if (status != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(parser_);
        if (code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();  // no fault of the text
        return Err(std::string(XML_ErrorString(code)));
      }
      offset += length;
    } while (offset < fragment_.size());
    return {};
  }

 private:
  static EventStream& self(void* data) { return *static_cast<EventStream*>(data); }

  // Passes one event on, unless the handler has stopped the stream already.
  template <class Call>
  static void deliver(void* data, Call&& call) {
    EventStream& s = self(data);
    if (s.stopped_) return;
    if (!call(s.handler_)) {
      s.stopped_ = true;
      XML_StopParser(s.parser_, XML_FALSE);
    }
  }

  // The raw source bytes of the event being reported.
  std::string_view current_event() const {
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    const int count = XML_GetCurrentByteCount(parser_);
    if (at < 0 || count <= 0) return {};
    return fragment_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
  }

  static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    EventStream& s = self(data);
    const std::string_view raw = s.current_event();
    const bool empty_element = raw.size() >= 2 && raw.substr(raw.size() - 2) == "/>";
    s.attributes_.clear();
    for (const XML_Char** a = atts; *a != nullptr; a += 2) s.attributes_.emplace_back(a[0], a[1]);
    deliver(data, [&](EventHandler& h) { return h.start_element(name, s.attributes_, empty_element); });
    // Expat reports the end of an empty element at once; the handler has had it already.
    s.skip_next_end_ = empty_element;
  }
  static void XMLCALL on_end(void* data, const XML_Char* name) {
    EventStream& s = self(data);
    if (s.skip_next_end_) {
      s.skip_next_end_ = false;
      return;
    }
    deliver(data, [&](EventHandler& h) { return h.end_element(name); });
  }
  static void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    deliver(data, [&](EventHandler& h) { return h.text(std::string_view(text, static_cast<std::size_t>(length))); });
  }
  static void XMLCALL on_cdata_start(void* data) {
    deliver(data, [](EventHandler& h) { return h.cdata_start(); });
  }
  static void XMLCALL on_cdata_end(void* data) {
    deliver(data, [](EventHandler& h) { return h.cdata_end(); });
  }
  static void XMLCALL on_comment(void* data, const XML_Char* text) {
    deliver(data, [&](EventHandler& h) { return h.comment(text); });
  }
  static void XMLCALL on_pi(void* data, const XML_Char*, const XML_Char*) {
    const std::string_view source = self(data).current_event();
    deliver(data, [&](EventHandler& h) { return h.processing_instruction(source); });
  }
  static void XMLCALL on_xml_declaration(void* data, const XML_Char*, const XML_Char*, int) {
    deliver(data, [](EventHandler& h) { return h.document_event(); });
  }
  static void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    deliver(data, [](EventHandler& h) { return h.document_event(); });
  }

  XML_Parser parser_;
  std::string_view fragment_;
  EventHandler& handler_;
  EventHandler::Attributes attributes_;
  bool skip_next_end_ = false;
  bool stopped_ = false;
};

}  // namespace

Result<void, std::string> stream_events(std::string_view fragment, EventHandler& handler) {
  const KeptParser parser;
  return EventStream(parser.get(), fragment, handler).run();
}

}  // namespace lexical
}  // namespace zerqana::xml
