// ScratchDocument: a loaded tree whose arenas a thread keeps from one signing to the next.
//
// Signing loads its input and its output, and the two trees are by far its largest
// allocations. Freed after every signing, they return the top of the heap to the system
// and are faulted back in by the next one, which costs more than the parse itself and
// serialises threads on the kernel's memory map. Each thread therefore keeps one tree per
// slot: a ScratchDocument takes the thread's tree of its slot, loads into its arenas and
// hands it back, emptied but with its capacity, when it goes. A second ScratchDocument of
// the same slot on the same thread (a nested signing) starts from an empty tree and works
// all the same. Nothing depends on process-wide allocator settings.
//
// Thread safety: a ScratchDocument belongs to the thread that made it.
#pragma once

#include <cstdint>
#include <string_view>

#include "invoice/xml/document.h"
#include "invoice/xml/xml_error.h"
#include "result.h"

namespace zerqana::sign {

class ScratchDocument {
 public:
  enum class Slot : std::uint8_t { Input, Output };

  explicit ScratchDocument(Slot slot);
  ~ScratchDocument();
  ScratchDocument(const ScratchDocument&) = delete;
  ScratchDocument& operator=(const ScratchDocument&) = delete;

  // Loads `text` under the standard limits; the text must outlive the tree's use.
  Result<void, xml::XmlError> load(std::string_view text);
  const xml::Document& tree() const noexcept { return tree_; }

 private:
  Slot slot_;
  xml::Document tree_;
};

}  // namespace zerqana::sign
