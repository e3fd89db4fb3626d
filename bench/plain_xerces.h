// Plain Xerces-C validating a text against the UBL schema set, the floor of the schema
// stage: a SAX2 reader with a locked grammar pool compiled once from the same fifteen schema
// texts as published (decimal amounts), namespaces, schema validation and no handlers of its
// own. Used by the schema and pipeline benchmarks.
#pragma once

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/validation/schemas.h"

namespace zerqana::bench {

namespace xc = XERCES_CPP_NAMESPACE;

// The fifteen texts as published, compiled once into a locked pool.
class PlainXerces {
 public:
  PlainXerces() {
    xc::XMLPlatformUtils::Initialize();
    pool_ = std::make_unique<xc::XMLGrammarPoolImpl>(xc::XMLPlatformUtils::fgMemoryManager);
    reader_ = std::make_unique<xc::SAX2XMLReaderImpl>(xc::XMLPlatformUtils::fgMemoryManager, pool_.get());
    reader_->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader_->setFeature(xc::XMLUni::fgSAX2CoreValidation, true);
    reader_->setFeature(xc::XMLUni::fgXercesDynamic, false);
    reader_->setFeature(xc::XMLUni::fgXercesSchema, true);
    reader_->setFeature(xc::XMLUni::fgXercesHandleMultipleImports, true);
    reader_->setFeature(xc::XMLUni::fgXercesLoadSchema, false);
    reader_->setFeature(xc::XMLUni::fgXercesUseCachedGrammarInParse, true);
    reader_->setFeature(xc::XMLUni::fgXercesCacheGrammarFromParse, false);
    reader_->setXMLEntityResolver(&resolver_);
    reader_->setContentHandler(&handler_);
    reader_->setErrorHandler(&handler_);
    std::string_view root = zerqana::validation::schemas::stored_text(0);
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(root.data()), root.size(),
                                 u"/zerqana-ubl/maindoc/UBL-Invoice-2.1.xsd", false);
    if (reader_->loadGrammar(source, xc::Grammar::SchemaGrammarType, true) == nullptr) {
      throw std::runtime_error("plain Xerces: schema set did not compile");
    }
    pool_->lockPool();
  }
  ~PlainXerces() {
    reader_.reset();
    pool_.reset();
  }

  // Errors reported for one document (0 for every authority sample). Xerces' defaults
  // throughout: the input source hands each parse a copy of the text, which the stage
  // does not make.
  std::size_t parse(const std::string& xml) {
    handler_.errors = 0;
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), u"", false);
    reader_->parse(source);
    return handler_.errors;
  }

 private:
  struct Handler : xc::DefaultHandler {
    std::size_t errors = 0;
    void error(const xc::SAXParseException&) override { ++errors; }
    void fatalError(const xc::SAXParseException&) override { ++errors; }
  };
  // Serves the published texts by their virtual paths (no file is opened).
  struct Resolver : xc::XMLEntityResolver {
    std::vector<std::unique_ptr<std::u16string>> ids;
    xc::InputSource* resolveEntity(xc::XMLResourceIdentifier* id) override {
      char* system = xc::XMLString::transcode(id->getSystemId());
      std::string location = system;
      xc::XMLString::release(&system);
      std::string name = location.substr(location.rfind('/') + 1);
      std::string dir = name == "UBL-Invoice-2.1.xsd" ? "maindoc/" : "common/";
      auto entry = zerqana::validation::schemas::resource_at(std::string(zerqana::validation::schemas::kVirtualRoot) + dir + name);
      if (!entry) return nullptr;
      ids.push_back(std::make_unique<std::u16string>(id->getSystemId()));
      return new xc::MemBufInputSource(reinterpret_cast<const XMLByte*>(entry->text.data()), entry->text.size(),
                                       ids.back()->c_str(), false);
    }
  };
  std::unique_ptr<xc::XMLGrammarPool> pool_;
  Resolver resolver_;
  Handler handler_;
  std::unique_ptr<xc::SAX2XMLReaderImpl> reader_;
};

// Made on first use; for the calling thread only (a SAX2 reader parses one text at a time).
inline PlainXerces& plain_xerces() {
  static PlainXerces p;
  return p;
}

}  // namespace zerqana::bench
