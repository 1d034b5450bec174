// "export" and "validate" of the "sample_manager" operator: a library template handed to
// a node's virtual-machine sample manager with its place on the Library Template Storage,
// and a configuration's QoS values checked against the vocabulary of Linux nodes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConfigElement.h"
#include "KXBSampleMErrors.h"
#include "KXBSampleMOperator.h"
#include "LibraryTemplateStorage.h"
#include "kxb/KXNSampleMAgent.h"
#include "NodeVocabulary.h"
#include "SampleMRequest.h"
#include "TemplateStorageLayout.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBAccessPrototype.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBWriterListT.h"
#include "kxb/KXGValidateQoSes.h"
#include "kxb/KXNEnvConfig.h"

namespace KXB {

namespace {

// The folder the storage keeps the template in (the layout names it by the template's
// name), as the node must find it; none when the name could not be a folder there.
std::optional<std::string> templateLocation(const KXBEnvSample& sample, const std::string& storagePath) {
  KXBOptionalProperty<std::string> name;
  if (!sample.config || sample.config->getName(name) != 0 || !name.isSpecified() ||
      !TemplateStorageLayout::isValidTemplateName(name.get()))
    return std::nullopt;
  return TemplateStorageLayout::templateFolder(storagePath, name.get());
}

// A configuration is a record: attributes as child elements, no text of its own.
bool holdsRecord(const KXBMessageIterator& request, int id) {
  KXBMessageIterator at(request);
  if (at.seek(id) != 0) return false;
  std::string text;
  return at.getValue(text) == 0 && text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A plain value: text without child elements.
bool holdsValue(const KXBMessageIterator& request, int id) {
  KXBMessageIterator at(request);
  return at.seek(id) == 0 && !at.hasChildElements();
}

}  // namespace

void KXBSampleMOperator::exportSample(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBEID node;
  if (request->getObj(node, kEnvElement) != 0) return answerError(reply, kErrorBadRequest, "eid is absent");
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return answerError(reply, kErrorBadRequest, "sample id is absent");
  SampleMRequest work(this, request);
  work.start();
  KXBEnvSample sample;
  if (work.local().exportSample(id, &sample) != 0) return answerError(reply, kSampleExportError, getErrorMessage());
  LibraryTemplateStorage::Settings storage;
  if (KXBSampleMLocal::getDefaultShareSettings(storage.path, storage.user, storage.password, storage.writable) != 0)
    return answerError(reply, kSampleExportError, getErrorMessage());
  if (!storage.writable) return answerError(reply, kSampleExportError, "Library Template Storage is not writable");
  const std::optional<std::string> location = templateLocation(sample, storage.path);
  if (!location)
    return answerError(reply, kSampleExportError,
                       "The template's name can't name a folder of the Library Template Storage");
  // The node gets the template as loaded: its disks on the storage keep the credentials
  // that reach their images.
  KXN::KXNSampleMAgent agent(node, getLocalAccess());
  if (SampleMRequest::onNode(agent, [&](auto& n) {
        return n.exportSample(sample, *location, storage.user, storage.password);
      }) != 0)
    return answerError(reply, kSampleExportError, getErrorMessage());
  reply->putObj(LibraryTemplateStorage::withoutStorageCredentials(sample, storage), kSampleElement);
}

void KXBSampleMOperator::validate(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBVEnvConfig config;
  if (!holdsRecord(*request, kConfigElement) || readConfigElement(*request, kConfigElement, &config) != 0 ||
      !config.unreadableSetting().empty())
    return answerError(reply, kErrorBadRequest, "invalid config");
  std::string architecture;
  if (!holdsValue(*request, kArchitectureElement) || request->getValue(architecture, kArchitectureElement) != 0 ||
      architecture.empty())
    return answerError(reply, kErrorBadRequest, "architecture is absent");
  const std::shared_ptr<const KXBVocMap> vocabulary = findNodeVocabulary(architecture);
  if (!vocabulary) return answerError(reply, kSampleValidateError, "Failed to find vocabulary");
  std::vector<KXG::KXGQoSValidation> results;
  if (KXG::validateQoSes(results, *vocabulary, config) != 0)
    return answerError(reply, kSampleValidateError, getErrorMessage());
  reply->putObject(results, KXBWriterList(KXG::KXGQoSValidation::Writer(), kValidationElement));
}

}  // namespace KXB
