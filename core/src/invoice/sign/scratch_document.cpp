// Per-thread trees for signing; see scratch_document.h.
#include "invoice/sign/scratch_document.h"

#include <array>
#include <utility>

#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"

namespace zerqana::sign {
namespace {

thread_local std::array<xml::Document, 2> kept_trees;

xml::Document& kept(ScratchDocument::Slot slot) { return kept_trees[static_cast<std::size_t>(slot)]; }

}  // namespace

ScratchDocument::ScratchDocument(Slot slot) : slot_(slot), tree_(std::move(kept(slot))) {}

ScratchDocument::~ScratchDocument() {
  tree_.clear();  // no view of a text that is about to go stays behind
  kept(slot_) = std::move(tree_);
}

Result<void, xml::XmlError> ScratchDocument::load(std::string_view text) {
  auto loaded = xml::lexical::document_reusing(text, xml::XmlLimits::standard(), std::move(tree_));
  if (!loaded) {
    tree_.clear();  // what the move left behind, emptied: never a stale document element
    return Err(std::move(loaded).error());
  }
  tree_ = std::move(loaded).value();
  return {};
}

}  // namespace zerqana::sign
