// HM_VirtualMachine: the settings row of a virtual machine or machine sample (table HM_VirtualMachine).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

// Holds one row of virtual machine settings as typed column members over ASRecord, which is
// constructed from the column list that domain() returns. The numbers beside the members must stay
// in step with that list, so a column added, removed or moved here needs the same change there.
class HM_VirtualMachine : public ASRecord {
 public:
  // domain() can supply the base's argument because it is static: no column member has been
  // constructed yet at this point.
  HM_VirtualMachine() : ASRecord(domain()) {}
  // Copying goes through the base and then each member in declaration order, so a new column is
  // copied without an edit here.
  HM_VirtualMachine(const HM_VirtualMachine&) = default;
  HM_VirtualMachine& operator=(const HM_VirtualMachine&) = default;
  static const ASDomain& domain();

  ASGuid id;  // 0
  // Environment has its own memorySize and cpuCount, at positions 16 and 15 rather than 1 and 3,
  // so positions can't be shared between the two records.
  ASInt  memorySize;  // 1
  ASInt  videoMemorySize;  // 2
  ASInt  cpuCount;  // 3
  ASInt  cpuAccelLevel;  // 4
  ASInt  offlineManagementEnabled;  // 5
  ASInt  cpuMode;  // 6
  ASInt  cpuUnits;  // 7
  ASInt  cpuLimit;  // 8
  ASInt  ioLimit;  // 9
  ASInt  iopsLimit;  // 10
  ASInt  autoStart;  // 11
  ASInt  autoStartDelay;  // 12
  ASInt  startLoginMode;  // 13
  ASVStr startUserLogin;  // 14
  ASInt  autoStop;  // 15
  ASInt  windowMode;  // 16
  // Held as text, not as an ASTime like FileShare's time.
  ASVStr lastModifiedDate;  // 17
  ASVStr lastModifierName;  // 18
  ASVStr originSample;  // 19
  ASInt  guestSharingEnabled;  // 20
  ASInt  guestSharingAutoMount;  // 21
  ASInt  hostSharingEnabled;  // 22
  ASInt  hostSharingLocal;  // 23
  ASInt  hostSharingGlobal;  // 24
  ASInt  diskCacheWriteBack;  // 25
  ASInt  closeAppOnShutdown;  // 26
  ASVStr systemFlags;  // 27
  ASInt  foregroundPriority;  // 28
  ASInt  backgroundPriority;  // 29
  ASInt  ioPriority;  // 30
  ASVStr homePath;  // 31
  ASVStr icon;  // 32
  ASInt  showTaskBar;  // 33
  ASInt  relocateTaskBar;  // 34
  ASInt  excludeDock;  // 35
  ASInt  multiDisplay;  // 36
  ASInt  additionalScreenResolutionsEnabled;  // 37
  ASInt  osScreenResolutionInFullScreenModeEnabled;  // 38
  ASInt  appInDockMode;  // 39
  ASInt  dockIconType;  // 40
  ASInt  vncMode;  // 41
  ASInt  vncPort;  // 42
  ASInt  vncStarted;  // 43
  ASVStr vncNetworkInterface;  // 44
  ASVStr vncPassword;  // 45
  ASInt  toolsStatus;  // 46
  ASInt  accessForOthers;  // 47
  ASInt  isTemplate;  // 48
};
