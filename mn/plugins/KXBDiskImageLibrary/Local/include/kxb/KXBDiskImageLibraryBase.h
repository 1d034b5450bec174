// KXBDiskImageLibraryBase: the operations of the disk image library functionality kind,
// in slot order. Every operation returns 0 or one of the library's codes (see
// KXBDiskImageLibraryLocal) with the last-error text set. Destroyable through here.
#pragma once

#include <string>

#include "kxb/KXBDiskImage.h"
#include "kxb/KXBFileShare.h"
#include "kxb/KXBFunctional.h"
#include "kxb/KXBImageInfo.h"
#include "kxb/KXBShareConnection.h"

namespace KXB {

class KXBDiskImageLibraryBase : public KXBFunctional {
 public:
  ~KXBDiskImageLibraryBase() override = default;

  virtual int addFileShare(KXBFileShareID* id, const KXBFileShare& share, bool sync) = 0;
  virtual int delFileShares(const KXBFileShareIDList& ids) = 0;
  virtual int setFileShare(const KXBFileShare& share, bool sync) = 0;
  virtual int getFileShare(KXBFileShare* share, const KXBFileShareID& id) = 0;
  virtual int listFileShares(KXBFileShareIDList* ids) = 0;
  virtual int isFileShareAccessible(bool* accessible, const KXBGUID& id) = 0;
  virtual int syncFileShares(const KXBFileShareIDList& ids) = 0;
  virtual int updateFileShareStatus(const KXBGUID& id, FileShareStatus* status) = 0;
  virtual int setDiskImage(const KXBDiskImage& image) = 0;
  virtual int getDiskImage(KXBDiskImage* image, const KXBDiskImageID& id) = 0;
  virtual int getDiskImageFullPath(std::string* path, const KXBDiskImageID& id) = 0;
  virtual int listDiskImages(KXBDiskImageIDList* ids, const KXBFileShareIDList& shares) = 0;
  virtual int findDiskImages(KXBDiskImageList* images, const KXBStringList& urls) = 0;
  virtual int enableDiskImages(const KXBDiskImageIDList& ids, bool enable) = 0;
  virtual int identifyDiskImage(KXBImageInfo* info, const std::string& path, const std::string& user,
                                const std::string& password) = 0;
};

}  // namespace KXB
