#include "invoice/validation/business_rules/patterns.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <unordered_set>
#include <vector>

#include "debug_text.h"
#include "invoice/validation/business_rules/unicode_blocks.h"
#include "utf8.h"

namespace zerqana::rules {

namespace patterns {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;

// NameStartChar of XML 1.0 (fifth edition): \i.
constexpr std::array<CodePointRange, 16> kNameStart{{
    {':', ':'},         {'A', 'Z'},         {'_', '_'},         {'a', 'z'},
    {0xC0, 0xD6},       {0xD8, 0xF6},       {0xF8, 0x2FF},      {0x370, 0x37D},
    {0x37F, 0x1FFF},    {0x200C, 0x200D},   {0x2070, 0x218F},   {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF},   {0xF900, 0xFDCF},   {0xFDF0, 0xFFFD},   {0x10000, 0xEFFFF},
}};
// What NameChar adds to NameStartChar: with the above, \c.
constexpr std::array<CodePointRange, 6> kNameCharMore{{
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
}};
// XML white space: \s.
constexpr std::array<CodePointRange, 4> kSpace{{{'\t', '\t'}, {'\n', '\n'}, {'\r', '\r'}, {' ', ' '}}};

// The property names that stand for surrogates: no text holds one.
constexpr std::array<std::string_view, 4> kSurrogateNames = {"Cs", "IsHighSurrogates", "IsLowSurrogates",
                                                             "IsHighPrivateUseSurrogates"};
constexpr std::array<std::string_view, 37> kCategories = {
    "L",  "Lu", "Ll", "Lt", "Lm", "Lo", "M",  "Mn", "Mc", "Me", "N",  "Nd", "Nl", "No", "P",  "Pc", "Pd", "Ps", "Pe",
    "Pi", "Pf", "Po", "Z",  "Zs", "Zl", "Zp", "S",  "Sm", "Sc", "Sk", "So", "C",  "Cc", "Cf", "Co", "Cs", "Cn"};

// The characters after a backslash that stand for themselves (n, r, t for LF, CR, TAB).
constexpr std::string_view kSingleCharEscapes = "$()*+-.?[\\]^nrt{|}";

// Classes of the engine written as members of a bracket expression.
constexpr std::string_view kWordMembers = "\\p{L}\\p{M}\\p{N}\\p{S}";  // \w: not P, Z or C
constexpr std::string_view kNonWordMembers = "\\p{P}\\p{Z}\\p{C}";
constexpr std::string_view kDigitMembers = "\\p{Nd}";
constexpr std::string_view kNonDigitMembers = "\\P{Nd}";
// A class matching nothing, and one matching any character.
constexpr std::string_view kNothing = "[^\\x{0}-\\x{10FFFF}]";
constexpr std::string_view kAnything = "[\\x{0}-\\x{10FFFF}]";
constexpr std::string_view kNotLineEnd = "[^\\x{A}\\x{D}]";

// A property member costs the engine a look-up in its tables, several times a comparison.
constexpr std::size_t kPropertyTests = 4;
// A back-reference is written as a condition, a group and the comparison.
constexpr std::size_t kReferenceTests = 4;

// The tests of a bracket expression as this translator writes its members: letters and
// digits and \x{...} one each, two of them joined by "-" into a range one for both, \p{...}
// and \P{...} kPropertyTests each.
std::size_t class_tests(std::string_view content) {
  std::size_t tests = 0;
  std::size_t joins = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\\') {
      tests += i + 1 < content.size() && (content[i + 1] == 'p' || content[i + 1] == 'P') ? kPropertyTests : 1;
      i = content.find('}', i);
      if (i == std::string_view::npos) break;
    } else if (content[i] == '-') {
      ++joins;
    } else {
      ++tests;
    }
  }
  return tests > joins ? tests - joins : 1;
}

FailureKind invalid() { return FailureKind::InvalidRegex{}; }
FailureKind too_deep() { return FailureKind::CapacityExceeded{capacity::kRegexDepth}; }

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void append_hex(std::string& out, char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[8];
  int n = 0;
  do {
    buffer[n++] = kDigits[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\x{";
  while (n > 0) out += buffer[--n];
  out += '}';
}

// One character as a member of a bracket expression: letters and digits as they are,
// everything else as a code point escape, so that no character of the pattern can act
// as an operator of the engine's class syntax ("[:", "&&", "^", "-", "]", "\").
void append_member(std::string& out, char32_t c) {
  if (is_ascii_alnum(c)) {
    out += static_cast<char>(c);
  } else {
    append_hex(out, c);
  }
}

void append_range(std::string& out, CodePointRange r) {
  append_member(out, r.first);
  if (r.last == r.first) return;
  out += '-';
  append_member(out, r.last);
}

std::string members(std::span<const CodePointRange> ranges) {
  std::string out;
  for (const CodePointRange& r : ranges) append_range(out, r);
  return out;
}

// The code points outside `ranges` (sorted, disjoint), surrogates left out: the
// complement classes \S, \I, \C and \P{IsX} as explicit ranges.
std::string complement_members(std::span<const CodePointRange> ranges) {
  std::string out;
  auto add = [&](char32_t first, char32_t last) {
    // Split around the surrogates, which the engine refuses as range ends.
    if (first < kSurrogateFirst && last >= kSurrogateFirst) {
      append_range(out, {first, kSurrogateFirst - 1});
      first = kSurrogateLast + 1;
    } else if (first >= kSurrogateFirst && first <= kSurrogateLast) {
      first = kSurrogateLast + 1;
    }
    if (last >= kSurrogateFirst && last <= kSurrogateLast) last = kSurrogateFirst - 1;
    if (first <= last) append_range(out, {first, last});
  };
  char32_t next = 0;
  for (const CodePointRange& r : ranges) {
    if (r.first > next) add(next, r.first - 1);
    next = r.last + 1;
  }
  if (next <= kMaxCodePoint) add(next, kMaxCodePoint);
  return out;
}

std::vector<CodePointRange> name_chars() {
  std::vector<CodePointRange> all(kNameStart.begin(), kNameStart.end());
  all.insert(all.end(), kNameCharMore.begin(), kNameCharMore.end());
  std::sort(all.begin(), all.end(), [](CodePointRange a, CodePointRange b) { return a.first < b.first; });
  return all;
}

// The fixed member lists, made once per process.
struct FixedMembers {
  std::string space = members(kSpace);
  std::string non_space = complement_members(kSpace);
  std::string name_start = members(kNameStart);
  std::string non_name_start = complement_members(kNameStart);
  std::string name_char = members(name_chars());
  std::string non_name_char = complement_members(name_chars());
};

const FixedMembers& fixed() {
  // Kept for the process: a host's exit handler may still validate after static
  // destruction has begun.
  static const FixedMembers& shared = *new const FixedMembers();
  return shared;
}

// What an escape or a character denotes: one character (which may end a range), or a
// set written as bracket-expression members (empty for the empty set). Outside a class a
// complement is written as a negated bracket over its base set (`excluded`), which is far
// shorter than the explicit ranges a class member needs.
struct Item {
  std::optional<char32_t> single;
  std::string members;
  bool excluded = false;  // the set is everything except `members`
};

// A set that is everything except `base`: inside a class its explicit ranges, outside
// the base behind a negation.
Item complement_item(bool inside_class, std::string explicit_members, std::string base) {
  if (inside_class) return Item{std::nullopt, std::move(explicit_members)};
  return Item{std::nullopt, std::move(base), true};
}

// A whole pattern as code points; nothing when it is not UTF-8.
std::optional<std::u32string> code_points(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    out += detail::decode_one(text, i, length);
    i += length;
  }
  return out;
}

class Translator {
 public:
  explicit Translator(std::u32string chars) : chars_(std::move(chars)) {}

  RuleResult<std::string> run() {
    while (position_ < chars_.size()) {
      if (auto failure = step()) return Err(std::move(*failure));
    }
    if (!open_groups_.empty()) return Err(invalid());
    return finish();
  }

  // Character tests between two backtracking steps, at most. One step may run through the
  // whole pattern (a group's next round, an alternative): every construct (a literal, a
  // group's parenthesis, an anchor, a quantifier, a back-reference) once, and every class
  // member once or, as the engine moves forward between steps, the widest class at each
  // character of the longest value if that is less; and all that again for the counts of
  // the counted repetitions: nested ones multiply, of those side by side the largest counts
  // (the constructs times the largest bound every item's tests times its own count).
  std::uint64_t step_cost() const {
    return (constructs_ + std::min<std::uint64_t>(member_tests_, kMaxValueBytes * widest_class_)) * level_max_.front();
  }

 private:
  using Step = std::optional<FailureKind>;

  bool at_end() const { return position_ >= chars_.size(); }
  std::optional<char32_t> peek(std::size_t ahead = 0) const {
    if (position_ + ahead >= chars_.size()) return std::nullopt;
    return chars_[position_ + ahead];
  }

  // One construct of the main loop. Each costs the engine a test or so at every pass;
  // a class costs its members besides.
  Step step() {
    const char32_t c = chars_[position_++];
    ++constructs_;
    const bool after_group = last_was_group_;
    last_was_group_ = false;
    switch (c) {
      case '^': output_ += "\\A"; return {};
      case '$': output_ += "\\z"; return {};
      case '.': output_ += kNotLineEnd; return {};
      case '{':
        last_was_group_ = after_group;
        counted_repetition();
        last_was_group_ = false;
        return {};
      case '(': return open_group();
      case ')': return close_group();
      case '*':
      case '+':
      case '?':
      case '}':
        output_ += static_cast<char>(c);
        if (peek() == U'+') return invalid();  // possessive
        return {};
      case '[': {
        auto matcher = character_class(0);
        if (!matcher) return std::move(matcher).error();
        last_was_group_ = matcher->starts_with("(?:");  // a subtraction
        closed_factor_ = 1;
        output_ += *matcher;
        return {};
      }
      case '\\': return escape_outside();
      default: append_utf8(output_, c); return {};
    }
  }

  // After a "{": the digits and comma of a counted repetition, as they are, and its count
  // noted when the engine reads it as one ("{" digits ["," [digits]] "}"; anything else
  // is text to it). A group (a back-reference and a class subtraction are groups too)
  // repeated up to m times is written by the engine as m copies, the optional ones nested:
  // one failure in the innermost copy runs out through every copy without a step, so such
  // a group counts its most count; a single character's repetition is one loop and counts
  // its least. Nested repetitions multiply; of those side by side the largest counts.
  void counted_repetition() {
    output_ += '{';
    const std::optional<std::uint64_t> least = copy_number();
    std::uint64_t most = least.value_or(0);
    if (peek() == U',') {
      output_ += ',';
      ++position_;
      if (const std::optional<std::uint64_t> m = copy_number()) most = std::max(*m, most);
    }
    if (!least || peek() != U'}') return;
    const std::uint64_t count = last_was_group_ ? most : *least;
    const std::uint64_t item = std::min<std::uint64_t>(
        (last_was_group_ ? closed_factor_ : 1) * std::max<std::uint64_t>(count, 1), kMaxValueBytes);
    level_max_.back() = std::max(level_max_.back(), item);
  }

  // The decimal digits at the position, copied to the output: their number (at most
  // kMaxValueBytes), or nothing when there is no digit.
  std::optional<std::uint64_t> copy_number() {
    std::optional<std::uint64_t> number;
    for (; position_ < chars_.size() && chars_[position_] >= '0' && chars_[position_] <= '9'; ++position_) {
      number = std::min<std::uint64_t>(number.value_or(0) * 10 + (chars_[position_] - U'0'), kMaxValueBytes);
      output_ += static_cast<char>(chars_[position_]);
    }
    return number;
  }

  // A bracket expression written with these members.
  void note_class(std::string_view content) {
    const std::uint64_t tests = class_tests(content);
    widest_class_ = std::max(widest_class_, tests);
    member_tests_ += tests;
  }

  Step open_group() {
    if (peek() == U'?') {
      if (peek(1) != U':') return invalid();  // look-around, options, named groups...
      if (open_groups_.size() >= kMaxGroupDepth) return too_deep();
      position_ += 2;
      level_max_.push_back(1);
      open_groups_.push_back(std::nullopt);
      output_ += "(?:";
      return {};
    }
    // "(*" would reach the engine as a verb or an option setting ((*ACCEPT),
    // (*LIMIT_HEAP=...)); in XSD it is a quantifier with nothing to repeat.
    if (peek() == U'*') return invalid();
    if (open_groups_.size() >= kMaxGroupDepth) return too_deep();
    level_max_.push_back(1);
    open_groups_.push_back(++group_count_);
    marks_.push_back(Mark{output_.size(), group_count_, false});
    output_ += '(';
    return {};
  }

  Step close_group() {
    if (open_groups_.empty()) return invalid();
    if (const auto group = open_groups_.back()) {
      if (closed_groups_.size() <= *group) closed_groups_.resize(*group + 1, false);
      closed_groups_[*group] = true;
    }
    open_groups_.pop_back();
    closed_factor_ = level_max_.back();
    level_max_.pop_back();
    level_max_.back() = std::max(level_max_.back(), closed_factor_);
    output_ += ')';
    last_was_group_ = true;
    return {};
  }

  bool closed(std::size_t group) const { return group < closed_groups_.size() && closed_groups_[group]; }

  // An escape in the main loop: a back-reference, or the escape's class or character.
  Step escape_outside() {
    const auto next = peek();
    if (next && *next >= '1' && *next <= '9') return back_reference();
    auto item = escape(false);
    if (!item) return std::move(item).error();
    if (item->single) {
      append_hex(output_, *item->single);
    } else if (item->members.empty()) {
      output_ += item->excluded ? kAnything : kNothing;
    } else {
      note_class(item->members);
      output_ += item->excluded ? "[^" : "[";
      output_ += item->members;
      output_ += ']';
    }
    return {};
  }

  // \n: the longest number not above the groups opened so far; its group must be closed.
  // Written as a condition so that a group that took no part matches the empty text.
  Step back_reference() {
    std::size_t n = chars_[position_++] - U'0';
    while (const auto digit = peek()) {
      if (*digit < '0' || *digit > '9' || n * 10 + (*digit - U'0') > group_count_) break;
      n = n * 10 + (*digit - U'0');
      ++position_;
    }
    if (!closed(n)) return invalid();
    constructs_ += kReferenceTests;
    marks_.push_back(Mark{output_.size(), n, true});  // written by finish()
    referenced_.resize(std::max(referenced_.size(), n + 1), false);
    referenced_[n] = true;
    last_was_group_ = true;
    closed_factor_ = 1;
    return {};
  }

  // The output with only the groups a back-reference names left capturing, numbered
  // among themselves; the others become "(?:". The engine copies one slot pair per
  // capturing group at every backtracking step, so groups nothing refers to would only
  // make every step dearer.
  std::string finish() {
    if (marks_.empty()) return std::move(output_);
    std::vector<std::size_t> number(group_count_ + 1, 0);  // 0: not captured
    std::size_t kept = 0;
    for (std::size_t g = 1; g < referenced_.size(); ++g) {
      if (referenced_[g]) number[g] = ++kept;
    }
    std::string out;
    out.reserve(output_.size() + 2 * marks_.size() + 16 * kept);
    std::size_t from = 0;
    for (const Mark& mark : marks_) {
      out.append(output_, from, mark.at - from);
      from = mark.at;
      if (mark.reference) {
        const std::string n = std::to_string(number[mark.group]);
        out += "(?(" + n + ")\\g{" + n + "}|)";
      } else {
        out += '(';
        ++from;
        if (number[mark.group] == 0) out += "?:";
      }
    }
    out.append(output_, from);
    return out;
  }

  // The escape after a backslash (already consumed), as an item; digits are not escapes.
  RuleResult<Item> escape(bool inside_class) {
    const auto next = peek();
    if (!next) return Err(invalid());
    ++position_;
    const char32_t c = *next;
    if (c < 0x80 && kSingleCharEscapes.find(static_cast<char>(c)) != std::string_view::npos) {
      if (c == 'n') return Item{U'\n', {}};
      if (c == 'r') return Item{U'\r', {}};
      if (c == 't') return Item{U'\t', {}};
      return Item{c, {}};
    }
    const FixedMembers& sets = fixed();
    switch (c) {
      case 'd': return Item{std::nullopt, std::string(kDigitMembers)};
      case 'D': return Item{std::nullopt, std::string(kNonDigitMembers)};
      case 's': return Item{std::nullopt, sets.space};
      case 'S': return complement_item(inside_class, sets.non_space, sets.space);
      case 'w': return Item{std::nullopt, std::string(kWordMembers)};
      case 'W': return Item{std::nullopt, std::string(kNonWordMembers)};
      case 'i': return Item{std::nullopt, sets.name_start};
      case 'I': return complement_item(inside_class, sets.non_name_start, sets.name_start);
      case 'c': return Item{std::nullopt, sets.name_char};
      case 'C': return complement_item(inside_class, sets.non_name_char, sets.name_char);
      case 'p': return property(false, inside_class);
      case 'P': return property(true, inside_class);
      default: return Err(invalid());
    }
  }

  // \p{name} or \P{name}: a surrogate name, a block (Is...) or a general category.
  RuleResult<Item> property(bool complement, bool inside_class) {
    if (peek() != U'{') return Err(invalid());
    ++position_;
    std::string name;
    while (true) {
      const auto c = peek();
      if (!c) return Err(invalid());
      ++position_;
      if (*c == '}') break;
      append_utf8(name, *c);
    }
    if (std::find(kSurrogateNames.begin(), kSurrogateNames.end(), name) != kSurrogateNames.end()) {
      if (complement) return complement_item(inside_class, members(std::array{CodePointRange{0, kMaxCodePoint}}), {});
      return Item{std::nullopt, {}};
    }
    if (name.starts_with("Is")) {
      const auto block = block_range(std::string_view(name).substr(2));
      if (!block) return Err(invalid());
      const std::array ranges{*block};
      if (complement) return complement_item(inside_class, complement_members(ranges), members(ranges));
      return Item{std::nullopt, members(ranges)};
    }
    if (std::find(kCategories.begin(), kCategories.end(), name) == kCategories.end()) return Err(invalid());
    return Item{std::nullopt, (complement ? "\\P{" : "\\p{") + name + "}"};
  }

  // A character class after its "[": one single-character matcher. A subtraction
  // base-[sub] becomes the base behind a negative look-ahead of sub, so negation binds
  // to the base alone, as XSD reads [^a-z-[aeiou]].
  RuleResult<std::string> character_class(std::size_t depth) {
    if (depth >= kMaxClassDepth) return Err(too_deep());
    const bool negated = peek() == U'^';
    if (negated) ++position_;
    std::string content;
    std::unordered_set<std::string> seen;
    std::size_t items = 0;
    auto base = [&] {
      if (content.empty()) {
        ++member_tests_;
        return std::string(negated ? kAnything : kNothing);
      }
      note_class(content);
      return (negated ? "[^" : "[") + content + "]";
    };
    while (true) {
      const auto c = peek();
      if (!c) return Err(invalid());
      if (*c == ']') {
        if (items == 0) return Err(invalid());
        ++position_;
        return base();
      }
      if (*c == '-' && peek(1) == U'[') {
        if (items == 0) return Err(invalid());
        position_ += 2;
        auto subtracted = character_class(depth + 1);
        if (!subtracted) return subtracted;
        if (peek() != U']') return Err(invalid());
        ++position_;
        return "(?:(?!" + *subtracted + ")" + base() + ")";
      }
      if (*c == '[') return Err(invalid());
      ZQ_ASSIGN_OR_RETURN(auto item, class_item());
      // A set named twice adds nothing; its explicit ranges can be long ([\C\C...]).
      if (seen.insert(item).second) content += item;
      ++items;
    }
  }

  // One member of a class: a character, a range of two characters, or an escape.
  RuleResult<std::string> class_item() {
    ZQ_ASSIGN_OR_RETURN(auto first, class_atom());
    if (!first.single) return std::move(first.members);
    const auto dash = peek();
    const auto after = peek(1);
    // "x--[...]" is x and "-" before a subtraction, not a range ending in "-" (as XSD reads it).
    if (dash != U'-' || !after || *after == ']' || *after == '[' || (*after == '-' && peek(2) == U'[')) {
      std::string out;
      append_member(out, *first.single);
      return out;
    }
    ++position_;
    ZQ_ASSIGN_OR_RETURN(auto last, class_atom());
    if (!last.single || *last.single < *first.single) return Err(invalid());
    std::string out;
    append_range(out, {*first.single, *last.single});
    return out;
  }

  RuleResult<Item> class_atom() {
    const char32_t c = chars_[position_++];
    if (c != '\\') return Item{c, {}};
    const auto next = peek();
    if (next && *next >= '0' && *next <= '9') return Err(invalid());  // no back-reference in a class
    return escape(true);
  }

  std::u32string chars_;
  std::size_t position_ = 0;
  std::vector<std::optional<std::size_t>> open_groups_;  // capture number, none for (?:
  std::size_t group_count_ = 0;
  std::vector<bool> closed_groups_;  // by capture number
  // Where each capturing "(" and each back-reference falls in output_, in order.
  struct Mark {
    std::size_t at;
    std::size_t group;
    bool reference;
  };
  std::vector<Mark> marks_;
  std::vector<bool> referenced_;  // by capture number: named by a back-reference
  std::string output_;
  std::uint64_t widest_class_ = 1;   // tests of the widest bracket expression
  std::uint64_t constructs_ = 0;     // tests of the constructs outside classes
  std::uint64_t member_tests_ = 0;   // tests of every bracket expression's members
  bool last_was_group_ = false;      // the construct just written is a group
  // Per open group (the first for the whole pattern): the largest repetition factor of its
  // items, nested counts multiplied.
  std::vector<std::uint64_t> level_max_{1};
  std::uint64_t closed_factor_ = 1;  // that factor inside the group just written
};

}  // namespace

std::optional<CodePointRange> block_range(std::string_view name) {
  const auto it = std::lower_bound(kUnicodeBlocks.begin(), kUnicodeBlocks.end(), name,
                                   [](const UnicodeBlock& b, std::string_view n) { return b.name < n; });
  if (it == kUnicodeBlocks.end() || it->name != name) return std::nullopt;
  return CodePointRange{it->first, it->last};
}

RuleResult<std::string> translate(std::string_view pattern) {
  auto chars = code_points(pattern);
  if (!chars) return Err(invalid());
  return Translator(std::move(*chars)).run();
}

RuleResult<Translation> translate_with_cost(std::string_view pattern) {
  auto chars = code_points(pattern);
  if (!chars) return Err(invalid());
  Translator translator(std::move(*chars));
  ZQ_ASSIGN_OR_RETURN(auto text, translator.run());
  return Translation{std::move(text), translator.step_cost()};
}

}  // namespace patterns

namespace {

// Letters, digits, "-", ":" and "_" only: the pattern can only match itself.
bool is_plain(std::string_view pattern) {
  return std::all_of(pattern.begin(), pattern.end(), [](char c) {
    return patterns::is_ascii_alnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_';
  });
}

// An empty value may have no storage at all (null data), which memmem must not see; a
// non-empty part is never in it, nor in any value shorter than itself.
bool contains(std::string_view value, std::string_view part) {
  if (part.empty()) return true;
  if (part.size() > value.size()) return false;
  return memmem(value.data(), value.size(), part.data(), part.size()) != nullptr;
}

}  // namespace

const RuleResult<std::shared_ptr<const Regex>>& MatchCache::compiled(std::string_view pattern) {
  if (const auto it = compiled_.find(pattern); it != compiled_.end()) return it->second;
  auto made = [&]() -> RuleResult<std::shared_ptr<const Regex>> {
    ZQ_ASSIGN_OR_RETURN(auto translation, patterns::translate_with_cost(pattern));
    ZQ_ASSIGN_OR_RETURN(auto regex, Regex::compile(translation.text, translation.step_cost));
    return std::make_shared<const Regex>(std::move(regex));
  }();
  return compiled_.emplace(std::string(pattern), std::move(made)).first->second;
}

RuleResult<bool> MatchCache::matches(std::string_view value, std::string_view pattern) {
  if (value.size() > patterns::kMaxValueBytes || pattern.size() > patterns::kMaxPatternBytes) {
    return Err(FailureKind::CapacityExceeded{capacity::kRegexBytes});
  }
  if (is_plain(pattern)) return contains(value, pattern);
  const std::pair<std::string_view, std::string_view> key(value, pattern);
  if (const auto it = results_.find(key); it != results_.end()) return it->second;
  if (results_.size() >= patterns::kMaxCacheEntries) {
    return Err(FailureKind::CapacityExceeded{capacity::kRegexPatterns});
  }
  const auto& regex = compiled(pattern);
  RuleResult<bool> result = regex ? (*regex)->search(value, scratch_) : RuleResult<bool>(Err(regex.error()));
  results_.emplace(Key(value, pattern), result);
  return result;
}

}  // namespace zerqana::rules
