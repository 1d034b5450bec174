// "clone_sample", "move_sample", "clone_vm" and "convert_vm" of the "sample_manager"
// operator: a node's sample or virtual machine becomes a template of the library. A
// machine or a machine sample is copied by its node into a folder of the Library Template
// Storage and the copy's description stored; a container sample is stored as its node
// describes it; a container is stored from its own configuration.
//
// What is easy to get wrong here:
// - The copy goes to the folder the storage layout names by the template's unique name,
//   the stored template bears that name, and a failed store removes exactly that folder
//   (never one named by the new id). The name is reserved from its choice until then:
//   the copy takes a while, and is no stored template meanwhile.
// - A machine stopped for the copy is started again whenever it is to stay: after any
//   clone, and after a convert that did not get through.
// - The source is deleted by the manager that holds it (a container sample by the node's
//   container sample manager); a failed deletion is the request's error.
// - The answer is written once, at the end: either the new template or one error.
// - "Can't find template" is said only when the node answered: a node that could not be
//   asked (refused, timed out, the host stopping) is answered with what the transport saw,
//   and is not asked again in the same request, so a client waits one time-out at most.
#include <string>

#include "ConfigElement.h"
#include "KXBSampleMErrors.h"
#include "KXBSampleMOperator.h"
#include "LibraryTemplateStorage.h"
#include "kxb/KXNSampleMAgent.h"
#include "SampleMRequest.h"
#include "TemplateStorageLayout.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBAccessPrototype.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBShareConnection.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXGSampleMAgent.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNEnvMAgent.h"
#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {
namespace {

using Op = KXBSampleMOperator;

// Where the new template comes from.
struct TemplateSource {
  int sourceKind = 0;     // kSampleSource or kMachineSource
  KXBEID hostEid;         // the node that holds the source
  KXBGUID sourceId;       // the sample's id, or the machine's
  bool removeSource = false;
};
constexpr int kMachineSource = 0;
constexpr int kSampleSource = 1;

// The request's outcome, answered once.
struct Outcome {
  int code = 0;  // 0: sample is the answer
  std::string text;
  KXBEnvSample sample;

  void fail(int failure, const std::string& why) {
    code = failure;
    text = why;
  }
  void answer(KXBMessageIterator* reply) const {
    if (code != 0) return Op::answerError(reply, code, text);
    // A node that reaches the storage describes its copy with the storage's credentials.
    reply->putObj(LibraryTemplateStorage::withoutStorageCredentials(sample), Op::kSampleElement);
  }
};

// Whether a node's failed call never reached its sample manager: the transport's outcomes.
bool unreachable(int result) {
  return result == KXBRequestHandlerPrototype::TimeoutError || result == KXBRequestHandlerPrototype::CancelError ||
         result == KXBRequestHandlerPrototype::DisconnectError || result == KXBRequestHandlerPrototype::BrokenError;
}

// Removes the folder of a copy that could not be stored; what stays is only logged by the
// share client.
void removeCopy(const KXBShareClientSettings& client, const std::string& storage, const std::string& user,
                const std::string& password, const std::string& folder) {
  KXBShareConnection share(client);
  if (share.connect(storage, user, password) == 0) share.remove(folder);
}

class TemplateMaker {
 public:
  TemplateMaker(Op* op, KXBMessageIterator* request, SampleMRequest& work) : m_op(op), m_request(request), m_work(work) {}

  Outcome makeTemplateFromSource(const TemplateSource& source) {
    Outcome out;
    KXBVEnvConfig override;
    const bool overridden = readConfigElement(*m_request, Op::kConfigElement, &override) == 0;
    std::string kind = "template";
    KXBEnvSampleList found;
    bool containerSample = false;
    // Why neither of the node's sample managers could say whether it holds the sample.
    std::string unanswered;
    if (source.sourceKind == kSampleSource) {
      KXN::KXNSampleMAgent agent(source.hostEid, m_op->getLocalAccess());
      if (const int asked = SampleMRequest::onNode(agent, [&](auto& n) { return n.get(&found, {source.sourceId}); });
          asked != 0) {
        found.clear();
        if (unreachable(asked)) {
          out.fail(kSampleImportError, getErrorMessage());
          return out;
        }
        // A node without a sample manager for machines (the own node's host has none)
        // may still keep containers' samples.
        if (asked == kErrorNotSupported) unanswered = getErrorMessage();
      }
    } else {
      kind = "Virtual Environment";
      const KXBEID vm(source.sourceId);
      m_op->addEnvironment(vm);
      const std::unique_ptr<KXBEnv> env = envCache()->getEnvCopy(vm);
      if (env && env->getType() == KXN::KXNEnv::type)
        found.emplace_back(KXBGUID(), std::make_shared<KXN::KXNEnvConfig>(env->getVirtualConfig()));
    }
    KXBGUID id;
    id.generate();
    std::string storage, user, password;
    // The copy's folder stays this template's until it is stored or its copy removed:
    // another making, add or sync in the meantime would otherwise choose it too.
    KXBSampleMLocal::NameReservation reserved;
    if (!found.empty()) {
      const KXBVEnvConfig config = overridden ? override : KXBVEnvConfig(*found.front().config);
      bool writable = false;
      if (KXBSampleMLocal::getDefaultShareSettings(storage, user, password, writable) != 0) {
        out.fail(kSampleImportError, getErrorMessage());
        return out;
      }
      if (!writable) {
        out.fail(kSampleImportError, "Library Template Storage is not writable");
        return out;
      }
      KXBOptionalProperty<std::string> name;
      config.getName(name);
      reserved = m_work.local().reserveUniqueName(name.isSpecified() ? name.get() : "Anonymous_template", id);
      const std::string folder = reserved.name();
      // The name becomes a folder of the share: one the layout refuses never gets there.
      if (!TemplateStorageLayout::isValidTemplateName(folder)) {
        out.fail(kSampleImportError, "The template's name can't name a folder of the Library Template Storage");
        return out;
      }
      KXN::KXNSampleMAgent agent(source.hostEid, m_op->getLocalAccess());
      const std::string destination = TemplateStorageLayout::templateFolder(storage, folder);
      if (SampleMRequest::onNode(agent, [&](auto& n) {
            return n.copyToLibrary(&out.sample, source.sourceId, config, destination, user, password);
          }) != 0) {
        out.fail(kSampleImportError, getErrorMessage());
        return out;
      }
      m_copyFolder = folder;
      // The storage keeps a template in the folder of its name, and del and export find the
      // folder by it: the copy is named by its folder, not by whatever the node called it.
      if (out.sample.config) out.sample.config->setName(folder);
    } else if (source.sourceKind == kSampleSource) {
      KXG::KXGSampleMAgent agent(source.hostEid, m_op->getLocalAccess());
      const int asked = SampleMRequest::onNode(agent, [&](auto& n) { return n.get(&found, {source.sourceId}); });
      if (asked == 0 && !found.empty()) {
        out.sample = found.front();
        containerSample = true;
      } else if (unreachable(asked)) {
        out.fail(kSampleImportError, getErrorMessage());
        return out;
      } else if (asked == kErrorNotSupported && !unanswered.empty()) {
        // Neither manager is there to ask: the node was never asked about the sample.
        out.fail(kSampleImportError, unanswered + "; " + getErrorMessage());
        return out;
      }
    }
    if (m_copyFolder.empty() && !containerSample) {
      out.fail(kSampleImportError, "Can't find " + kind + " with specified ID");
      return out;
    }
    out.sample.guid = id;
    KXBGUID unused;
    if (m_work.synced().add(out.sample, &unused) != 0) {
      out.fail(kSampleImportError, getErrorMessage());
      if (!m_copyFolder.empty())
        removeCopy(m_work.local().shareClientSettings(), storage, user, password, m_copyFolder);
      return out;
    }
    if (source.removeSource && deleteSource(source, containerSample) != 0)
      out.fail(kSampleImportError, "The template " + id.toString() + " was stored, but its source could not be deleted: " +
                                       getErrorMessage());
    return out;
  }

 private:
  int deleteSource(const TemplateSource& source, bool containerSample) {
    if (source.sourceKind == kMachineSource) {
      m_work.progress("Deleting local Virtual Environment");
      KXN::KXNEnvMAgent agent(source.hostEid, m_op->getLocalAccess());
      return SampleMRequest::onNode(agent, [&](auto& n) { return n.del(KXBEID(source.sourceId)); });
    }
    m_work.progress("Deleting local sample");
    if (containerSample) {
      KXG::KXGSampleMAgent agent(source.hostEid, m_op->getLocalAccess());
      return SampleMRequest::onNode(agent, [&](auto& n) { return n.del({source.sourceId}); });
    }
    KXN::KXNSampleMAgent agent(source.hostEid, m_op->getLocalAccess());
    return SampleMRequest::onNode(agent, [&](auto& n) { return n.del({source.sourceId}); });
  }

  Op* m_op;
  KXBMessageIterator* m_request;
  SampleMRequest& m_work;
  std::string m_copyFolder;  // the copy's folder on the storage, once the node made it
};

// Why the Library Template Storage cannot take a template now, for the answer that refuses
// it; empty when it can.
std::string templateStorageProblem() {
  std::string path, user, password;
  bool writable = false;
  if (KXBSampleMLocal::getDefaultShareSettings(path, user, password, writable) != 0)
    return "no file share is registered with flag 8";
  if (!writable)
    return "its share " + path + " is not online (probe it with update_file_share_status, or sync it)";
  return {};
}

}  // namespace

void KXBSampleMOperator::copySampleToLibrary(KXBMessageIterator* request, KXBMessageIterator* reply, bool move) {
  KXBEID node;
  if (request->getObj(node, kNodeElement) != 0) return answerError(reply, kErrorBadRequest, "host is absent");
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return answerError(reply, kErrorBadRequest, "sample id is absent");
  SampleMRequest work(this, request);
  work.start();
  TemplateMaker(this, request, work).makeTemplateFromSource({kSampleSource, node, id, move}).answer(reply);
}

void KXBSampleMOperator::copyVmToLibrary(KXBMessageIterator* request, KXBMessageIterator* reply, bool convert) {
  KXBEID eid;
  if (request->getObj(eid, kEnvElement) != 0) return answerError(reply, kErrorBadRequest, "vm eid is absent");
  const std::unique_ptr<KXBEnv> env = envCache()->getEnvCopy(eid);
  // The text is the one clients already match on, whichever kind the unknown id was meant as.
  if (!env) return answerError(reply, kErrorFailed, "The specified Container doesn't exist");
  const bool machine = env->getType() == KXN::KXNEnv::type;
  if (const std::string problem = machine ? templateStorageProblem() : std::string(); !problem.empty())
    return answerError(reply, kSampleImportError,
                       "Library Template Storage is not configured, is not accessible or is not writable: " + problem);
  addEnvironment(eid);
  SampleMRequest work(this, request);
  work.start();
  Outcome out;
  if (!machine) {
    // A container is stored from its own configuration and stays where it is.
    out.sample = KXBEnvSample(KXBGUID(), std::make_shared<KXG::KXGEnvConfig>(env->getVirtualConfig()));
    out.sample.guid.generate();
    KXBGUID unused;
    if (work.synced().add(out.sample, &unused) != 0) out.fail(kSampleImportError, getErrorMessage());
    return out.answer(reply);
  }
  const KXBEID node = env->getParentEID();
  if (env->getEnvStatus().isRunning()) {
    if (request->hasChild(kAutoStopElement) != 0)
      return answerError(reply, kSampleImportError,
                         "Virtual Environment must be stopped before it can be converted(cloned) to template");
    work.progress("Stopping Virtual Environment");
    KXN::KXNEnvMAgent agent(node, getLocalAccess());
    if (SampleMRequest::onNode(agent, [&](auto& n) { return n.stop(eid, 0); }) != 0)
      return answerError(reply, kErrorFailed, getErrorMessage());
    out = TemplateMaker(this, request, work).makeTemplateFromSource({kMachineSource, node, eid.toGUID(), convert});
    // A machine that is to stay is started again; a converted one is gone.
    if (!convert || out.code != 0) {
      work.progress("Starting Virtual Environment");
      KXN::KXNEnvMAgent again(node, getLocalAccess());
      if (SampleMRequest::onNode(again, [&](auto& n) { return n.start(eid); }) != 0) {
        const std::string why = getErrorMessage();
        if (out.code == 0)
          out.fail(kErrorFailed, "The template " + out.sample.guid.toString() +
                                     " was stored, but the Virtual Environment could not be started again: " + why);
        else
          out.text += "; the Virtual Environment could not be started again: " + why;
      }
    }
    return out.answer(reply);
  }
  TemplateMaker(this, request, work)
      .makeTemplateFromSource({kMachineSource, node, eid.toGUID(), convert})
      .answer(reply);
}

void KXBSampleMOperator::cloneSample(KXBMessageIterator* request, KXBMessageIterator* reply) {
  copySampleToLibrary(request, reply, false);
}
void KXBSampleMOperator::moveSample(KXBMessageIterator* request, KXBMessageIterator* reply) {
  copySampleToLibrary(request, reply, true);
}
void KXBSampleMOperator::cloneVm(KXBMessageIterator* request, KXBMessageIterator* reply) {
  copyVmToLibrary(request, reply, false);
}
void KXBSampleMOperator::convertVm(KXBMessageIterator* request, KXBMessageIterator* reply) {
  copyVmToLibrary(request, reply, true);
}

}  // namespace KXB
