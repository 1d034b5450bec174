// KXBSampleMOperator: the "sample_manager" operator (namespace 311, pooled accesser
// 10/20/4): sixteen commands over the local sample manager (KXBSampleMLocal) and the
// sample managers of the nodes.
//   add           2291 sample                          -> 1010 the new template's id
//   del           1010 ids (at least one)              -> ok
//   set           1010 id, 2291 sample                 -> 2291 the sample read back
//   get           1010 ids (none: every template)      -> 2291 samples
//   clone         1010 id                              -> 1010 the copy's id
//   convert       anything                             -> always error 10503
//   get_compat    1866 environments (at least one)     -> 2291 samples fitting them all
//   sync          nothing                              -> ok
//   update        nothing                              -> ok
//   reinstall     1866 the machine                     -> ok
//   clone_sample, move_sample  1068 node, 1010 the node's sample [, 1872 configuration]
//                                                      -> 2291 the new template
//   clone_vm, convert_vm       1866 machine [, 1152 may stop it] [, 1872 configuration]
//                                                      -> 2291 the new template
//   export        1866 node, 1010 template             -> 2291 the exported sample
//   validate      1872 configuration, 1276 architecture -> 1601 validation results
// A missing or unreadable argument answers 400 before anything else happens. Failures
// answer the operator's code (KXBSampleMErrors) with the library's last-error text; an
// answer holds either its result or one error, never both.
//
// Threads: handlers run on the pooled accesser's workers, each with its own library
// object, request handler and node agents on its stack; the operator has no data of its
// own (the base's environment set carries its own lock).
#pragma once

#include <string>

#include "kxb/KXBOpFactory.h"
#include "kxb/KXBOperatorFunctionalPrototype.h"

namespace KXB {

class KXBMessageIterator;

class __attribute__((visibility("default"))) KXBSampleMOperator : public KXBOperatorFunctionalPrototype {
 public:
  static constexpr int kNamespace = 311;
  static constexpr int kSampleElement = 2291;
  static constexpr int kIdElement = 1010;
  static constexpr int kEnvElement = 1866;
  static constexpr int kNodeElement = 1068;
  static constexpr int kConfigElement = 1872;
  static constexpr int kAutoStopElement = 1152;
  static constexpr int kArchitectureElement = 1276;
  static constexpr int kValidationElement = 1601;

  KXBSampleMOperator();
  ~KXBSampleMOperator() override;
  void init() override { KXBOperatorFunctionalPrototype::init(); }
  // Reads the share client's settings from the disk image library's section (the port
  // smbclient connects to, KXBShareClientSettings) for every library object made after.
  int reconfigure() override;

  // Answers an error of the operator's table (or of KXBErrors for the host's codes).
  static void answerError(KXBMessageIterator* reply, int code, const std::string& text);

  void add(KXBMessageIterator* request, KXBMessageIterator* reply);
  void del(KXBMessageIterator* request, KXBMessageIterator* reply);
  void set(KXBMessageIterator* request, KXBMessageIterator* reply);
  void get(KXBMessageIterator* request, KXBMessageIterator* reply);
  void clone(KXBMessageIterator* request, KXBMessageIterator* reply);
  void convert(KXBMessageIterator* request, KXBMessageIterator* reply);
  void getCompat(KXBMessageIterator* request, KXBMessageIterator* reply);
  void sync(KXBMessageIterator* request, KXBMessageIterator* reply);
  void update(KXBMessageIterator* request, KXBMessageIterator* reply);
  void reinstall(KXBMessageIterator* request, KXBMessageIterator* reply);
  void exportSample(KXBMessageIterator* request, KXBMessageIterator* reply);
  void cloneSample(KXBMessageIterator* request, KXBMessageIterator* reply);
  void moveSample(KXBMessageIterator* request, KXBMessageIterator* reply);
  void cloneVm(KXBMessageIterator* request, KXBMessageIterator* reply);
  void convertVm(KXBMessageIterator* request, KXBMessageIterator* reply);

 private:
  // The bodies of clone_sample/move_sample and clone_vm/convert_vm.
  void copySampleToLibrary(KXBMessageIterator* request, KXBMessageIterator* reply, bool move);
  void copyVmToLibrary(KXBMessageIterator* request, KXBMessageIterator* reply, bool convert);
  void validate(KXBMessageIterator* request, KXBMessageIterator* reply);
};

// Registers "sample_manager" with the host from the plug-in's load to its unload.
extern __attribute__((visibility("default"))) KXBOpFactoryHandle factoryKXBSampleMOperator;

}  // namespace KXB
