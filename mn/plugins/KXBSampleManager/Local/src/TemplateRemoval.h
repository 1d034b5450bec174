// Removal of the virtual-machine templates from the database, which the storage's
// synchronisation rebuilds from the storage's files. The storage keeps its files.
#pragma once

#include "kxb/KXBEnvSample.h"

namespace KXB {

class KXBSampleMLocal;

namespace TemplateRemoval {

// Removes every virtual-machine template but those of keep; a removal that fails is
// logged and the others go on. Container templates stay.
void removeVmTemplates(KXBSampleMLocal& samples, const KXBGUIDSet& keep);

}  // namespace TemplateRemoval
}  // namespace KXB
