// The rows both kinds of sample share: the Environment row of a sample with the VtType and
// OSInfo rows it names, and its offline services. Read for many samples at once, one
// statement per table and chunk of ids, so a list of templates costs a few statements and
// not a few per template. Loader rules: SampleLoaders.h.
#pragma once

#include <array>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "sqbind/Guid.h"

namespace KXB {
class KXBEnvConfig;
class KXBRdbmsTran;
}

namespace KXB::SampleLoaders {

// The type, OS and architecture of the samples ids, from their Environment rows and the
// VtType and OSInfo rows those name; read inside the caller's transaction when there is
// one. A table that cannot be read (reported to onRdbmsError) leaves every sample of the
// read without them.
class SampleEnvironments {
 public:
  explicit SampleEnvironments(const std::vector<Guid>& ids);

  // Type, OS and architecture of sample id: the VtType name, the four OSInfo texts (an
  // empty one left unspecified) and the architecture (given, also when empty). -1 when
  // one of the three rows is missing or could not be read.
  int applyTo(KXBEnvConfig& config, const KXBGUID& id) const;

 private:
  struct Facts {  // of one Environment row
    int type = 0;
    int os = 0;
    std::string architecture;
  };

  void read(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);

  bool readable_ = false;
  std::unordered_map<KXBGUID, Facts, KXBGUIDHash> environments_;
  std::unordered_map<int, std::string> types_;
  std::unordered_map<int, std::array<std::string, 4>> systems_;
};

// The names of the offline services of the samples ids; read inside the caller's
// transaction when there is one. A service whose name row is missing is left out.
class SampleOfflineServices {
 public:
  explicit SampleOfflineServices(const std::vector<Guid>& ids);

  // The set is given (specified) only when sample id has at least one named service, and
  // left as it was otherwise; -1 when the services could not be read.
  int servicesOf(KXBOptionalProperty<std::set<std::string>>& services, const KXBGUID& id) const;

 private:
  void read(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);

  bool readable_ = false;
  std::unordered_map<KXBGUID, std::set<std::string>, KXBGUIDHash> names_;
};

}  // namespace KXB::SampleLoaders
