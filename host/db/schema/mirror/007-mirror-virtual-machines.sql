-- The virtual machine mirror: the settings row of a machine (or machine sample), one
-- HM_VMDevice row per device with one row in the table of the device's class, and the
-- adapter settings of network devices. A device's class row goes with its device row,
-- and the device rows with the machine's BaseObject row (ON DELETE CASCADE).
-- vncPassword and the share credentials inside a device's location are what the nodes
-- need to reach the machine and its images: they are stored, and never logged.

CREATE TABLE HM_VirtualMachine (
  id BINARY(16) NOT NULL,
  memorySize INT NULL,
  videoMemorySize INT NULL,
  cpuCount INT NULL,
  cpuAccelLevel INT NULL,
  offlineManagementEnabled INT NULL,
  cpuMode INT NULL,
  cpuUnits INT NULL,
  cpuLimit INT NULL,
  ioLimit INT NULL,
  iopsLimit INT NULL,
  autoStart INT NULL,
  autoStartDelay INT NULL,
  startLoginMode INT NULL,
  startUserLogin TEXT NULL,
  autoStop INT NULL,
  windowMode INT NULL,
  lastModifiedDate TEXT NULL,
  lastModifierName TEXT NULL,
  originSample TEXT NULL,
  guestSharingEnabled INT NULL,
  guestSharingAutoMount INT NULL,
  hostSharingEnabled INT NULL,
  hostSharingLocal INT NULL,
  hostSharingGlobal INT NULL,
  diskCacheWriteBack INT NULL,
  closeAppOnShutdown INT NULL,
  systemFlags TEXT NULL,
  foregroundPriority INT NULL,
  backgroundPriority INT NULL,
  ioPriority INT NULL,
  homePath TEXT NULL,
  icon TEXT NULL,
  showTaskBar INT NULL,
  relocateTaskBar INT NULL,
  excludeDock INT NULL,
  multiDisplay INT NULL,
  additionalScreenResolutionsEnabled INT NULL,
  osScreenResolutionInFullScreenModeEnabled INT NULL,
  appInDockMode INT NULL,
  dockIconType INT NULL,
  vncMode INT NULL,
  vncPort INT NULL,
  vncStarted INT NULL,
  vncNetworkInterface TEXT NULL,
  vncPassword TEXT NULL,
  toolsStatus INT NULL,
  accessForOthers INT NULL,
  isTemplate INT NULL,
  PRIMARY KEY (id),
  CONSTRAINT HM_VirtualMachine_object FOREIGN KEY (id) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMDevice (
  id            INT        NOT NULL AUTO_INCREMENT,
  vm            BINARY(16) NOT NULL,
  flagB         INT        NULL,
  systemName    TEXT       NULL,
  deviceType    INT        NULL,
  text          TEXT       NULL,
  flagA         INT        NULL,
  flagC         INT        NULL,
  location      TEXT       NULL,
  flagD         INT        NULL,
  flagE         INT        NULL,
  number        INT        NULL,
  PRIMARY KEY (id),
  KEY HM_VMDevice_vm (vm),
  CONSTRAINT HM_VMDevice_object FOREIGN KEY (vm) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMFloppyDiskDevice (
  device INT NOT NULL,
  value1 INT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMFloppyDiskDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMOpticalDiskDevice (
  device INT NOT NULL,
  value1 INT NULL,
  value2 INT NULL,
  value3 INT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMOpticalDiskDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMHardDiskDevice (
  device INT NOT NULL,
  value1 INT NULL,
  value2 INT NULL,
  value3 INT NULL,
  value4 INT NULL,
  value5 INT NULL,
  value6 INT NULL,
  value7 INT NULL,
  value8 INT NULL,
  value9 INT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMHardDiskDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMSCSIDevice (
  device INT NOT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMSCSIDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMPCIDevice (
  device INT NOT NULL,
  text TEXT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMPCIDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMSerialPortDevice (
  device INT NOT NULL,
  value1 INT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMSerialPortDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMParallelPortDevice (
  device INT NOT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMParallelPortDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMSoundDevice (
  device INT NOT NULL,
  value1 TEXT NULL,
  value2 TEXT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMSoundDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMUSBDevice (
  device INT NOT NULL,
  value1 INT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMUSBDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE HM_VMNetDevice (
  device INT NOT NULL,
  name VARCHAR(255) NULL,
  text4 TEXT NULL,
  number INT NULL,
  text2 TEXT NULL,
  PRIMARY KEY (device),
  CONSTRAINT HM_VMNetDevice_device FOREIGN KEY (device) REFERENCES HM_VMDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
