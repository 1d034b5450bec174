// KXN::KXNSampleMAgent: the virtual-machine sample manager of one node, reached through
// the node's "kxnsamplem" operator:
//   reinstall        1866 the machine's id, 2291 the sample (KXB::KXBEnvSample) -> ok
//   get              1010 ids -> 2291 the node's samples with those ids (unknown: none)
//   del              1010 ids -> ok
//   copy_to_library  2291 the source's id with the configuration to copy it with,
//                    1156 destination folder, 2247 user, 1032 password (all Base64)
//                    -> 2291 the copy, described as a sample
//   export           2291 the template, 1156 its folder, 2247 user, 1032 password -> ok
// The storage password goes to the node, which must reach the storage with it; it is
// never logged here.
// Use as every agent: agent.sync(handler, task).progress(true).log(true).reinstall(vm,
// sample) waits for the node's answer and returns 0 or the node's (or the transport's)
// code; progress reaches the handler.
// One request per object; not thread-safe (see KXB::KXBRequestAgent).
#pragma once

#include <string>

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBFunctional.h"
#include "kxb/KXBRequestModificator.h"
#include "kxb/KXBRequestModificatorAgent.h"

namespace KXN {

class KXNSampleMBase : public KXB::KXBFunctional {
 public:
  ~KXNSampleMBase() override = default;
  // Reinstalls virtual machine vm from sample.
  virtual int reinstall(const KXB::KXBEID& vm, const KXB::KXBEnvSample& sample) = 0;
  virtual int get(KXB::KXBEnvSampleList* samples, const KXB::KXBGUIDSet& ids) = 0;
  virtual int del(const KXB::KXBGUIDSet& ids) = 0;
  // Copies the files of source to destination on the storage with config; *copy
  // describes the result (written only when the answer was read).
  virtual int copyToLibrary(KXB::KXBEnvSample* copy, const KXB::KXBGUID& source, const KXB::KXBEnvConfig& config,
                            const std::string& destination, const std::string& user, const std::string& password) = 0;
  // Gives the node the template at location on the storage.
  virtual int exportSample(const KXB::KXBEnvSample& sample, const std::string& location, const std::string& user,
                           const std::string& password) = 0;
};

class KXNSampleM : public virtual KXNSampleMBase, public virtual KXB::KXBRequestModificator<KXNSampleM> {
 public:
  ~KXNSampleM() override = default;
};

class KXNSampleMAgent : public KXB::KXBRequestModificatorAgent<KXNSampleM>, public virtual KXNSampleM {
 public:
  static constexpr const char* kOperatorId = "kxnsamplem";
  static constexpr const char* kReinstallCommand = "reinstall";
  static constexpr const char* kGetCommand = "get";
  static constexpr const char* kDelCommand = "del";
  static constexpr const char* kCopyCommand = "copy_to_library";
  static constexpr const char* kExportCommand = "export";
  static constexpr int kVmElement = 1866;
  static constexpr int kPathElement = 1156;
  static constexpr int kUserElement = 2247;
  static constexpr int kPasswordElement = 1032;

  using KXB::KXBRequestModificatorAgent<KXNSampleM>::KXBRequestModificatorAgent;
  ~KXNSampleMAgent() override = default;

  KXNSampleM& getThis() override { return *this; }
  int reinstall(const KXB::KXBEID& vm, const KXB::KXBEnvSample& sample) override;
  int get(KXB::KXBEnvSampleList* samples, const KXB::KXBGUIDSet& ids) override;
  int del(const KXB::KXBGUIDSet& ids) override;
  int copyToLibrary(KXB::KXBEnvSample* copy, const KXB::KXBGUID& source, const KXB::KXBEnvConfig& config,
                    const std::string& destination, const std::string& user, const std::string& password) override;
  int exportSample(const KXB::KXBEnvSample& sample, const std::string& location, const std::string& user,
                   const std::string& password) override;
};

}  // namespace KXN
