/*
 * Sends commands about samples: reinstall, get, delete, copy and export. Each method gives
 * sendCommand a lambda that writes the body, and get and copyToLibrary also give it a reader for
 * the answer. Within a body the first put that fails ends the writing, and its code is returned.
 * Path, user and password are put by one helper, so copy and export share their order and
 * encoding.
 */
#include "kxb/KXNSampleMAgent.h"

#include <memory>

#include "kxb/KXBEnvSampleListReader.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBVEnvConfig.h"
#include "kxb/KXBWriterListT.h"

namespace KXN {

int KXNSampleMAgent::reinstall(const KXB::KXBEID& vm, const KXB::KXBEnvSample& sample) {
  // The lambda captures the parameters by reference, so it is valid only while this call runs.
  return sendCommand(
      kReinstallCommand, 0, kOperatorId,
      [&](KXB::KXBMessageIterator& body) {
        if (const int rc = body.putObj(vm, kVmElement); rc != 0) return rc;
        return body.putObj(sample, KXB::KXBEnvSample::kElement);
      },
      nullptr);
}

namespace {

int putIds(KXB::KXBMessageIterator& body, const KXB::KXBGUIDSet& ids) {
  return body.putObject(ids, KXB::KXBWriterList(KXB::KXBGUID::Writer(), KXB::KXBEnvSample::kIdElement));
}

// The storage's folder and credentials, as the node reaches the storage with them.
int putStorage(KXB::KXBMessageIterator& body, const std::string& path, const std::string& user,
               const std::string& password) {
  // All three values are put in Base64, so whoever reads the body must decode them before use.
  if (const int rc = body.putValueBase64(path, KXNSampleMAgent::kPathElement); rc != 0) return rc;
  if (const int rc = body.putValueBase64(user, KXNSampleMAgent::kUserElement); rc != 0) return rc;
  return body.putValueBase64(password, KXNSampleMAgent::kPasswordElement);
}

}  // namespace

int KXNSampleMAgent::get(KXB::KXBEnvSampleList* samples, const KXB::KXBGUIDSet& ids) {
  return sendCommand(
      kGetCommand, 0, kOperatorId, [&](KXB::KXBMessageIterator& body) { return putIds(body, ids); },
      std::make_unique<KXB::KXBEnvSampleListReader>(samples));
}

int KXNSampleMAgent::del(const KXB::KXBGUIDSet& ids) {
  return sendCommand(
      kDelCommand, 0, kOperatorId, [&](KXB::KXBMessageIterator& body) { return putIds(body, ids); }, nullptr);
}

namespace {

// The copy the node describes: its first sample.
class CopyReader : public KXB::KXBMsgReader {
 public:
  // out is borrowed and must still exist when the answer is read. Null means the caller does not
  // want the copy; the answer must hold a sample all the same.
  explicit CopyReader(KXB::KXBEnvSample* out) : out_(out) {}
  int read(KXB::KXBMessageIterator& answer) override {
    // Read into a local first, so that a failed read leaves the caller's sample untouched.
    KXB::KXBEnvSample copy;
    if (answer.getObj(copy, KXB::KXBEnvSample::kElement) != 0) return -1;
    if (out_) *out_ = std::move(copy);
    return 0;
  }

 private:
  KXB::KXBEnvSample* out_;
};

}  // namespace

int KXNSampleMAgent::copyToLibrary(KXB::KXBEnvSample* copy, const KXB::KXBGUID& source,
                                   const KXB::KXBEnvConfig& config, const std::string& destination,
                                   const std::string& user, const std::string& password) {
  // The source travels as a sample: its id with the configuration to copy it with.
  const KXB::KXBEnvSample what(source, std::make_shared<KXB::KXBVEnvConfig>(config));
  // The sample is a local of this method and is captured by reference, so the body has to be
  // written before sendCommand returns.
  return sendCommand(
      kCopyCommand, 0, kOperatorId,
      [&](KXB::KXBMessageIterator& body) {
        if (const int rc = body.putObj(what, KXB::KXBEnvSample::kElement); rc != 0) return rc;
        return putStorage(body, destination, user, password);
      },
      std::make_unique<CopyReader>(copy));
}

// No reader is passed here, so the caller learns the outcome from the return code alone.
int KXNSampleMAgent::exportSample(const KXB::KXBEnvSample& sample, const std::string& location,
                                  const std::string& user, const std::string& password) {
  return sendCommand(
      kExportCommand, 0, kOperatorId,
      [&](KXB::KXBMessageIterator& body) {
        if (const int rc = body.putObj(sample, KXB::KXBEnvSample::kElement); rc != 0) return rc;
        return putStorage(body, location, user, password);
      },
      nullptr);
}

}  // namespace KXN
