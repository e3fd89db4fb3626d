// NamespaceScope: the prefix bindings in force while a document is walked in order.
//
// Each prefix maps to a stack of bindings, so a lookup costs one hash probe however many
// declarations are open, and closing an element undoes exactly the bindings it made.
// A document with very many declarations therefore cannot make resolution quadratic.
//
// Thread safety: a plain value; one walk owns one scope.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zerqana::xml {

template <class Binding>
class NamespaceScope {
 public:
  // Binds `prefix` (empty for the default namespace) until the matching close().
  void bind(std::string_view prefix, Binding binding) {
    auto it = bound_.find(prefix);
    if (it == bound_.end()) it = bound_.emplace(std::string(prefix), std::vector<Binding>()).first;
    it->second.push_back(std::move(binding));
    undo_.push_back(&it->second);
  }
  // Marks the start of one element's bindings.
  std::size_t open() const noexcept { return undo_.size(); }
  // Drops every binding made since `mark`.
  void close(std::size_t mark) {
    while (undo_.size() > mark) {
      undo_.back()->pop_back();
      undo_.pop_back();
    }
  }
  // The innermost binding of `prefix`, or nullptr.
  const Binding* lookup(std::string_view prefix) const {
    auto it = bound_.find(prefix);
    if (it == bound_.end() || it->second.empty()) return nullptr;
    return &it->second.back();
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<Binding>, Hash, std::equal_to<>> bound_;
  std::vector<std::vector<Binding>*> undo_;
};

}  // namespace zerqana::xml
