-- Dictionaries of the environment mirror: one row per distinct text, found or added by
-- the schema helpers (gainVtTypeId, gainOSInfoId, gainPlatformId, gainCpuArchitectureId,
-- and the QoS and offline-service name lookups). Rows are never deleted, so the ids the
-- mirror rows keep stay valid. The unique keys make a concurrent second insert of the
-- same text fail instead of adding a twin.

CREATE TABLE VtType (
  id   INT         NOT NULL AUTO_INCREMENT,
  name VARCHAR(64) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY VtType_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- The four optional texts of an OS description, in the order of KXBOS (platform, name,
-- then two more); NULL where the description leaves the text unspecified.
CREATE TABLE OSInfo (
  id       INT          NOT NULL AUTO_INCREMENT,
  platform VARCHAR(255) NULL,
  name     VARCHAR(255) NULL,
  third    VARCHAR(255) NULL,
  fourth   VARCHAR(255) NULL,
  PRIMARY KEY (id),
  KEY OSInfo_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Platform and processor-architecture names, kept lower-case by their callers.
CREATE TABLE Platform (
  id   INT         NOT NULL AUTO_INCREMENT,
  name VARCHAR(64) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY Platform_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE CpuArchitecture (
  id   INT         NOT NULL AUTO_INCREMENT,
  name VARCHAR(64) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY CpuArchitecture_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE QosName (
  id   INT          NOT NULL AUTO_INCREMENT,
  name VARCHAR(255) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY QosName_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE OfflineServiceName (
  id   INT          NOT NULL AUTO_INCREMENT,
  name VARCHAR(255) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY OfflineServiceName_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
