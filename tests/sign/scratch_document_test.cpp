// The per-thread trees of signing: a tree loaded into kept arenas is the tree a fresh load
// gives, whatever the thread loaded before, a failed load leaves nothing behind, and two
// trees of one slot may be alive at once (a signing inside a signing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoice/sign/scratch_document.h"
#include "invoice/xml/lexical.h"

namespace zerqana::sign {
namespace {

// Every node's kind, byte range and name or text, in document order.
std::vector<std::string> shape(const xml::Document& doc) {
  std::vector<std::string> out;
  for (xml::NodeId id = 0; id < doc.node_count(); ++id) {
    const xml::ByteRange r = doc.range(id);
    std::string line = std::to_string(static_cast<int>(doc.kind(id))) + " " + std::to_string(r.start) + "-" +
                       std::to_string(r.end) + " ";
    if (doc.is_element(id)) {
      line += std::string(doc.namespace_uri(id)) + "|" + std::string(doc.qualified_name(id));
      for (std::size_t i = 0; i < doc.attribute_count(id); ++i) {
        line += " " + std::string(doc.attribute(id, i).qualified_name) + "=" + std::string(doc.attribute(id, i).value);
      }
    } else if (id != 0) {
      line += std::string(doc.text(id));
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> fresh_shape(std::string_view text) {
  auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  EXPECT_TRUE(doc);
  return doc ? shape(*doc) : std::vector<std::string>();
}

TEST(ScratchDocument, LoadsAsAFreshLoadAfterAnythingBefore) {
  const std::string big = [] {
    std::string t = "<r xmlns='urn:r' xmlns:p='urn:p'>";
    for (int i = 0; i < 500; ++i) t += "<p:e a='" + std::to_string(i) + "'>text &amp; " + std::to_string(i) + "</p:e>";
    return t + "<!--c--><?pi data?></r>";
  }();
  const std::vector<std::string> texts = {big, "<a/>", "<b x='1'><c>t</c></b>", big, "<a/>"};
  for (const std::string& text : texts) {
    ScratchDocument scratch(ScratchDocument::Slot::Input);
    ASSERT_TRUE(scratch.load(text));
    EXPECT_EQ(scratch.tree().source(), text);
    EXPECT_EQ(shape(scratch.tree()), fresh_shape(text));
  }
}

TEST(ScratchDocument, FailedLoadThenGoodLoad) {
  ScratchDocument scratch(ScratchDocument::Slot::Output);
  ASSERT_TRUE(scratch.load("<a><b/></a>"));
  auto failed = scratch.load("<a><b></a>");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(),
            xml::lexical::document_with_limits("<a><b></a>", xml::XmlLimits::standard()).error().to_string());
  EXPECT_EQ(scratch.tree().node_count(), 0u);
  EXPECT_EQ(scratch.tree().document_element(), xml::kNoNode);
  ASSERT_TRUE(scratch.load("<z>1</z>"));
  EXPECT_EQ(shape(scratch.tree()), fresh_shape("<z>1</z>"));
}

TEST(ScratchDocument, NestedUseOfOneSlot) {
  ScratchDocument outer(ScratchDocument::Slot::Input);
  ASSERT_TRUE(outer.load("<outer><x/></outer>"));
  {
    ScratchDocument inner(ScratchDocument::Slot::Input);
    ASSERT_TRUE(inner.load("<inner/>"));
    EXPECT_EQ(shape(inner.tree()), fresh_shape("<inner/>"));
    EXPECT_EQ(shape(outer.tree()), fresh_shape("<outer><x/></outer>"));
  }
  EXPECT_EQ(shape(outer.tree()), fresh_shape("<outer><x/></outer>"));
  ScratchDocument after(ScratchDocument::Slot::Input);
  ASSERT_TRUE(after.load("<after/>"));
  EXPECT_EQ(shape(after.tree()), fresh_shape("<after/>"));
}

}  // namespace
}  // namespace zerqana::sign
