// The status rows of the virtual-machine templates (updateTemplateStatus,
// updateTemplatesStatus of KXBSampleMLocal): whether every image a template keeps on the
// Library Template Storage can be reached, and their total size. Only images below the
// storage path are measured, with the storage's credentials; an image anywhere else makes
// the template unavailable without being looked at, and so does a storage that its last
// probe found down.
#include "LibraryTemplateStorage.h"
#include "TemplateStorageLayout.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXBShareConnection.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/RdbmsGuid.h"
#include "schema/samples/LibraryTemplate.h"
#include "sqbind/ASCursor.h"

namespace KXB {

int KXBSampleMLocal::updateTemplateStatus(const KXBEnvSample& sample) {
  namespace Storage = LibraryTemplateStorage;
  if (!sample.config) return 0;
  Storage::Settings settings{m_shareClient};
  const bool configured = Storage::find(settings) == Storage::Lookup::Found;
  // A storage a probe found down (the one this thread runs now, or the last one stored) is
  // not asked about each image again: every look would wait for the same time-out.
  bool available = configured && !settings.down && !KXBShareConnection::foundDown(settings.path);
  long long total = 0;

  const KXN::KXNEnvConfig config{KXBVEnvConfig(*sample.config)};
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  if (config.getDevices(devices) != 0 || !devices.isSpecified()) return 0;
  if (available)
    for (const KXN::KXNVMDeviceSP& device : devices.get()) {
      if (!device || device->deviceType != 10) continue;
      std::string folder, file;
      TemplateStorageLayout::splitPath(device->imagePath.get(), folder, file);
      if (file.empty()) continue;
      long long size = 0;
      if (!Storage::measureFile(device->imagePath.get(), settings, size)) available = false;
      total += size;
    }

  try {
    KXBRdbmsTran tran;
    LibraryTemplate row;
    bool found = false;
    {
      ASCursor cursor(*tran, row);
      cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(sample.guid));
      found = cursor.Fetch();
    }
    LibraryTemplate status;
    status.id = guidToRDBMSGuid(sample.guid);
    status.availability = available ? 1 : 0;
    status.size = total;
    if (found)
      tran->Update(status);
    else
      tran->Insert(status);
    tran.commit();
    return 0;
  } catch (const AException& e) {
    return onRdbmsError(e);
  }
}

int KXBSampleMLocal::updateTemplatesStatus() {
  KXBEnvSampleList samples;
  if (get(&samples, KXBGUIDSet()) != 0) return -1;
  int result = 0;
  for (const KXBEnvSample& sample : samples)
    if (updateTemplateStatus(sample) != 0) result = -1;
  return result;
}

}  // namespace KXB
