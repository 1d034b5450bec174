// Removal of the virtual-machine templates from the database, which the storage's
// synchronisation rebuilds from the storage's files. The storage keeps its files.
#pragma once

#include <functional>

#include "kxb/KXBEnvSample.h"

namespace KXB {

class KXBSampleMLocal;

namespace TemplateRemoval {

// Removes every virtual-machine template but those keep holds to (asked per template once
// the template is claimed, so an answer knows of every change of it up to then);
// a removal that fails is logged and the others go on. Container templates stay.
void removeVmTemplates(KXBSampleMLocal& samples, const std::function<bool(const KXBGUID&)>& keep);

}  // namespace TemplateRemoval
}  // namespace KXB
