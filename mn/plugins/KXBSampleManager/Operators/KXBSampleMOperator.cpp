/*
 * Registers the operator, maps command names to methods and holds the handlers that need little
 * more than one library call. A handler reads its arguments, builds a SampleMRequest on its stack,
 * calls the library through it and hands the result code to answer(), which either writes the
 * error or lets the handler write its result. Handlers that report start do so only once their
 * arguments are accepted, so a request refused with 400 sends neither a start nor a finish report.
 */
#include "KXBSampleMOperator.h"

#include <set>
#include <string>

#include "KXBSampleMErrors.h"
#include "SampleMRequest.h"
#include "SampleStoreSteps.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBEnvSample.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXBShareClientSettings.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

KXBOpFactoryHandle factoryKXBSampleMOperator =
    newOperatorFactory<KXBSampleMOperator, int, 10, 20, 4, true>("sample_manager", KXBSampleMOperator::kNamespace, 10);

namespace {

using Op = KXBSampleMOperator;

void answerSamples(KXBMessageIterator* reply, const KXBEnvSampleList& samples) {
  reply->putObject(samples, KXBWriterList(KXBEnvSample::Writer(), Op::kSampleElement));
}

// Answers the library's result: ok (true) or code with the text the call left (false).
bool answer(KXBMessageIterator* reply, int result, int code) {
  // The library's own code only decides between success and failure and is then dropped: a result
  // of 5 from del() reaches the client as kSampleDelError plus the text. That text is the last
  // error left behind, so make no other library call between the failing one and this function.
  if (result == 0) return true;
  Op::answerError(reply, code, getErrorMessage());
  return false;
}

// A sample with a setting the store can't hold is a malformed request: answered 400 naming
// the setting, before anything is stored on the share or in the database. True when it
// was refused.
bool refuseUnstorable(KXBMessageIterator* reply, const KXBEnvSample& sample) {
  // A sample without a configuration has no settings to check and passes; the library call that
  // follows decides about it.
  if (!sample.config || SampleStoreSteps::refuseUnstorable(*sample.config) == 0) return false;
  Op::answerError(reply, kErrorBadRequest, getErrorMessage());
  return true;
}

}  // namespace

KXBSampleMOperator::KXBSampleMOperator() {
  // The bodies behind export and validate are in SampleExport.cpp, those behind clone_vm,
  // convert_vm, clone_sample and move_sample in TemplateFromSource.cpp.
  const CommandEntry entries[] = {
      {"add", method(&Op::add)},
      {"del", method(&Op::del)},
      {"set", method(&Op::set)},
      {"get", method(&Op::get, 100)},
      {"clone", method(&Op::clone)},
      {"convert_vm", method(&Op::convertVm)},
      {"clone_vm", method(&Op::cloneVm)},
      {"move_sample", method(&Op::moveSample)},
      {"clone_sample", method(&Op::cloneSample)},
      {"export", method(&Op::exportSample)},
      {"convert", method(&Op::convert)},
      {"get_compat", method(&Op::getCompat, 100)},
      {"sync", method(&Op::sync)},
      {"validate", method(&Op::validate)},
      {"reinstall", method(&Op::reinstall)},
      {"update", method(&Op::update)},
      {"", KXBOpMethodInfo{}},
  };
  addCommands(entries);
  setErrorTable(KXBSampleMErrors, kErrorDatabase);
}

KXBSampleMOperator::~KXBSampleMOperator() = default;

int KXBSampleMOperator::reconfigure() {
  // The defaults are static to KXBSampleMLocal, so the manager each later request makes for itself
  // picks them up without holding a reference to this operator.
  KXBSampleMLocal::setShareClientDefaults(KXBShareClientSettings::read(getConfiguration()));
  return KXBOperatorFunctionalPrototype::reconfigure();
}

void KXBSampleMOperator::answerError(KXBMessageIterator* reply, int code, const std::string& text) {
  // Static and public so that code outside the class, such as answer() above and Outcome in
  // TemplateFromSource.cpp, can write an error without an operator object.
  saddError(reply, KXBSampleMErrors, code, text);
}

void KXBSampleMOperator::add(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBEnvSample sample;
  if (request->getObj(sample, kSampleElement) != 0) return answerError(reply, kErrorBadRequest, "sample is absent");
  if (refuseUnstorable(reply, sample)) return;
  // Whatever id the client sent, the template gets a new one.
  sample.guid.generate();
  SampleMRequest work(this, request);
  work.start();
  KXBGUID unused;
  // The id answered is the one generated above, not the one add() hands back through its second
  // argument.
  if (answer(reply, work.synced().add(sample, &unused), kSampleAddError)) reply->putObj(sample.guid, kIdElement);
}

void KXBSampleMOperator::del(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBGUIDSet ids;
  // KXBReaderRequired turns a request without ids into a failure, so an empty set never reaches
  // del(); get() reads the same element as optional because there an empty set has a meaning.
  if (request->getObject(ids, KXBReaderSet(KXBGUID::Reader(), kIdElement, KXBReaderRequired)) != 0)
    return answerError(reply, kErrorBadRequest, "id is absent");
  SampleMRequest work(this, request);
  work.start();
  if (answer(reply, work.synced().del(ids), kSampleDelError)) addOk(reply);
}

void KXBSampleMOperator::set(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBGUID id;
  // This element alone names the template to change; an id inside the sample is passed along
  // without being compared to it.
  if (request->getObj(id, kIdElement) != 0) return answerError(reply, kErrorBadRequest, "id is absent");
  KXBEnvSample sample;
  if (request->getObj(sample, kSampleElement) != 0) return answerError(reply, kErrorBadRequest, "sample is absent");
  if (refuseUnstorable(reply, sample)) return;
  SampleMRequest work(this, request);
  work.start();
  KXBEnvSample result;
  if (answer(reply, work.synced().set(id, sample, &result), kSampleSetError)) reply->putObj(result, kSampleElement);
}

void KXBSampleMOperator::get(KXBMessageIterator* request, KXBMessageIterator* reply) {
  // No id asks for every template; an id that can't be read is a bad request, never
  // "every template".
  KXBGUIDSet ids;
  if (request->getObject(ids, KXBReaderSet(KXBGUID::Reader(), kIdElement, KXBReaderOptional)) != 0)
    return answerError(reply, kErrorBadRequest, "id is absent");
  // start() is not called for this read, so the destructor sends no finish report either.
  SampleMRequest work(this, request);
  KXBEnvSampleList samples;
  // A result of 0 with no samples found is still a success and writes no error.
  if (answer(reply, work.synced().get(&samples, ids), kSampleGetError)) answerSamples(reply, samples);
}

void KXBSampleMOperator::clone(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return answerError(reply, kErrorBadRequest, "id is absent");
  SampleMRequest work(this, request);
  work.start();
  KXBGUID copy;
  // Unlike add(), the new id is chosen by the library and comes back through copy, which is
  // meaningful only when the call succeeded.
  if (answer(reply, work.synced().clone(id, &copy), kSampleCloneError)) reply->putObj(copy, kIdElement);
}

void KXBSampleMOperator::convert(KXBMessageIterator*, KXBMessageIterator* reply) {
  // Neither the request nor the library is touched, so the answer is the same for any input.
  answerError(reply, kSampleConvertError, "Not supported");
}

void KXBSampleMOperator::getCompat(KXBMessageIterator* request, KXBMessageIterator* reply) {
  // Being a set, it passes an environment sent twice to the library once.
  std::set<KXBEID> eids;
  if (request->getObject(eids, KXBReaderSet(KXBEID::Reader(), kEnvElement, KXBReaderRequired)) != 0)
    return answerError(reply, kErrorBadRequest, "eid is absent");
  SampleMRequest work(this, request);
  KXBEnvSampleList samples;
  // This query runs directly on the local manager, without a request handler, yet follows the same
  // rule of 0 for success.
  if (answer(reply, work.local().getCompatSamples(eids, &samples), kSampleCompatError)) answerSamples(reply, samples);
}

void KXBSampleMOperator::sync(KXBMessageIterator* request, KXBMessageIterator* reply) {
  // There are no arguments to read, so this command has no 400 answer; the request is needed only
  // to address its reports.
  SampleMRequest work(this, request);
  if (answer(reply, work.synced().syncFileShare(), kSampleSyncError)) addOk(reply);
}

void KXBSampleMOperator::update(KXBMessageIterator* request, KXBMessageIterator* reply) {
  SampleMRequest work(this, request);
  if (answer(reply, work.synced().updateTemplatesStatus(), kSampleUpdateError)) addOk(reply);
}

void KXBSampleMOperator::reinstall(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBEID vm;
  if (request->getObj(vm, kEnvElement) != 0) return answerError(reply, kErrorBadRequest, "vm eid is absent");
  // The library checks the machine (a virtual machine of the cache, made from a template
  // still stored) before anything goes to its node.
  SampleMRequest work(this, request);
  work.start();
  // A machine refused by the library's checks and a reinstall that failed later share one code;
  // only the text tells them apart.
  if (answer(reply, work.synced().reinstall(vm), kSampleReinstallError)) addOk(reply);
}

}  // namespace KXB
