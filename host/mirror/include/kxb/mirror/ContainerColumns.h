// The container mirror's tables bound to a container's configuration: its settings row
// (KX_Container), and per virtual network interface its NetDevice row and its
// KX_NetDevice row. The updater writes them from these lists and the sample loader reads
// them back through the same lists.
//
// The root and private paths and the container number belong to a running container:
// written, never taken back into a sample. The OS template version id is set by the
// template step, not from the configuration.
#pragma once

#include "kxb/KXGEnvConfig.h"
#include "kxb/KXGNetVEth.h"
#include "kxb/mirror/MirrorTable.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_NetDevice.h"
#include "schema/mirror/NetDevice.h"

namespace KXB {

// The kind column of KX_ContainerFeature.
enum ContainerFeatureKind { FeatureRow = 37, DeviceNodeRow = 38 };

// id is the caller's.
const MirrorTable<KX_Container, KXG::KXGEnvConfig>& containerColumns();
// id and owner are the caller's (the id comes from the insert).
const MirrorTable<NetDevice, KXG::KXGNetVEth>& interfaceColumns();
// netDevice is the caller's.
const MirrorTable<KX_NetDevice, KXG::KXGNetVEth>& interfaceSettingColumns();

}  // namespace KXB
