/*
 * Sends the get and delete commands for samples, with the wanted ids as the body. get passes a
 * reader built on the caller's list for the answer, while del passes none.
 */
#include "kxb/KXGSampleMAgent.h"

#include "kxb/KXBEnvSampleListReader.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBWriterListT.h"

namespace KXG {

namespace {

// The lambda holds ids by reference, so the set must live until the body is written.
auto idsWriter(const KXB::KXBGUIDSet& ids) {
  return [&ids](KXB::KXBMessageIterator& body) {
    return body.putObject(ids, KXB::KXBWriterList(KXB::KXBGUID::Writer(), KXB::KXBEnvSample::kIdElement));
  };
}

}  // namespace

int KXGSampleMAgent::get(KXB::KXBEnvSampleList* samples, const KXB::KXBGUIDSet& ids) {
  return sendCommand(kGetCommand, 0, kOperatorId, idsWriter(ids),
                     std::make_unique<KXB::KXBEnvSampleListReader>(samples));
}

int KXGSampleMAgent::del(const KXB::KXBGUIDSet& ids) {
  return sendCommand(kDelCommand, 0, kOperatorId, idsWriter(ids), nullptr);
}

}  // namespace KXG
