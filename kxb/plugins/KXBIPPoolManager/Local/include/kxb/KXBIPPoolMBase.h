// KXBIPPoolMBase: the operations of the IP pool functionality kind, in slot order. Each
// returns 0 or an error code (KXBIPPoolMCodes.h) with the last-error text set.
// Implemented by KXBIPPoolMLocal; destroyable through here.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBAllocateIPParams.h"
#include "kxb/KXBFunctional.h"
#include "kxb/KXBIPPool.h"
#include "kxb/KXBIPPoolAllocation.h"
#include "kxb/KXBIPPoolUsage.h"

namespace KXB {

using KXBIPPoolList = std::vector<KXBIPPool>;
using KXBIPRangeList = std::vector<KXBIPRange>;
using KXBIPPoolUsageList = std::vector<KXBIPPoolUsage>;

class KXBIPPoolMBase : public KXBFunctional {
 public:
  ~KXBIPPoolMBase() override = default;

  virtual int createIPPool(KXBGUID* id, const KXBIPPool& pool) = 0;
  virtual int destroyIPPool(const KXBGUIDList& ids) = 0;
  virtual int setIPPool(const KXBIPPool& pool) = 0;
  virtual int listIPPool(KXBIPPoolList* pools, const KXBGUIDList& ids, const KXBGUIDList& objectIds) = 0;
  virtual int addIPPoolRange(const KXBGUID& pool, const KXBIPRangeList& ranges) = 0;
  virtual int delIPPoolRange(const KXBGUID& pool, const KXBIPRangeList& ranges) = 0;
  virtual int sliceIPPoolRange(const KXBGUID& pool, const KXBGUID& destination, const KXBIPRangeList& ranges) = 0;
  virtual int allocateIP(KXBIPPoolAllocationList* allocations, const KXBAllocateIPParams& params) = 0;
  virtual int releaseIP(const std::vector<std::string>& addresses) = 0;
  virtual int getIPPoolUsage(KXBIPPoolUsageList* usages, const KXBGUIDList& ids, const KXBIPRange& range,
                             bool details) = 0;
};

}  // namespace KXB
