-- The environment rows of the mirror and their network rows. Every row hangs off the
-- environment's BaseObject row (directly or through a device) with ON DELETE CASCADE:
-- removing an object, or replacing a device, removes everything that belonged to it.

CREATE TABLE Environment (
  id             BINARY(16)   NOT NULL,
  envType        INT          NULL,
  status         INT          NULL,
  statusDetail   INT          NULL,
  vtTypeId       INT          NULL,
  name           VARCHAR(255) NULL,
  hostName       VARCHAR(255) NULL,
  osInfoId       INT          NULL,
  architecture   VARCHAR(64)  NULL,
  disabled       INT          NULL,
  maxAlertType   INT          NULL,
  eid            VARCHAR(64)  NULL,
  addresses      TEXT         NULL,
  parentEid      VARCHAR(64)  NULL,
  statusChanged  BIGINT       NULL,
  cpuCount       INT          NULL,
  memorySize     INT          NULL,
  diskSize       INT          NULL,
  veid           INT          NULL,
  childCount     INT          NULL,
  cpuUsage       DOUBLE       NULL,
  memoryUsage    DOUBLE       NULL,
  diskUsage      DOUBLE       NULL,
  netInUsage     DOUBLE       NULL,
  netOutUsage    DOUBLE       NULL,
  diskReadUsage  DOUBLE       NULL,
  diskWriteUsage DOUBLE       NULL,
  PRIMARY KEY (id),
  CONSTRAINT Environment_object FOREIGN KEY (id) REFERENCES BaseObject (id) ON DELETE CASCADE,
  CONSTRAINT Environment_vtType FOREIGN KEY (vtTypeId) REFERENCES VtType (id),
  CONSTRAINT Environment_osInfo FOREIGN KEY (osInfoId) REFERENCES OSInfo (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- A network interface of a container or a network adapter of a virtual machine.
CREATE TABLE NetDevice (
  id      INT          NOT NULL AUTO_INCREMENT,
  owner   BINARY(16)   NOT NULL,
  name    VARCHAR(255) NULL,
  flag1   INT          NULL,
  flag2   INT          NULL,
  number  INT          NULL,
  text2   TEXT         NULL,
  PRIMARY KEY (id),
  KEY NetDevice_owner (owner),
  CONSTRAINT NetDevice_object FOREIGN KEY (owner) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- A configured address of a device: the 128-bit number as two halves (IPv4 held
-- IPv4-compatible; signed columns carry the unsigned halves' bits), the mask as a
-- number, and the address as text. The trailing id only keeps rows apart.
CREATE TABLE IPAddress (
  low       BIGINT     NULL,
  mask      BIGINT     NULL,
  netDevice INT        NOT NULL,
  high      BIGINT     NULL,
  address   VARCHAR(64) NULL,
  id        BIGINT     NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (id),
  KEY IPAddress_netDevice (netDevice),
  KEY IPAddress_number (high, low),
  CONSTRAINT IPAddress_device FOREIGN KEY (netDevice) REFERENCES NetDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- A server address of a container interface: kind 1 from its IPv4 list (the IPv4 number
-- in low, 0 in high), kind 0 from its IPv6 list.
CREATE TABLE ServerIPAddress (
  low       BIGINT NULL,
  kind      INT    NULL,
  netDevice INT    NOT NULL,
  high      BIGINT NULL,
  id        BIGINT NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (id),
  KEY ServerIPAddress_device (netDevice, kind),
  CONSTRAINT ServerIPAddress_device FOREIGN KEY (netDevice) REFERENCES NetDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- The container-only settings of an interface.
CREATE TABLE KX_NetDevice (
  netDevice INT  NOT NULL,
  text1     TEXT NULL,
  flag      INT  NULL,
  PRIMARY KEY (netDevice),
  CONSTRAINT KX_NetDevice_device FOREIGN KEY (netDevice) REFERENCES NetDevice (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Name servers (kind 0), search domains (1) and WINS servers (3) of a sample. The
-- trailing id keeps the rows in the order they were written.
CREATE TABLE NetworkSettings (
  owner BINARY(16)   NOT NULL,
  kind  INT          NULL,
  value VARCHAR(255) NULL,
  id    BIGINT       NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (id),
  KEY NetworkSettings_owner (owner, kind),
  CONSTRAINT NetworkSettings_object FOREIGN KEY (owner) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- QoS entries of a sample: the name's id, then the plain value and the optional one.
CREATE TABLE Qos (
  nameId INT        NOT NULL,
  owner  BINARY(16) NOT NULL,
  value  BIGINT     NULL,
  limitValue BIGINT NULL,
  PRIMARY KEY (owner, nameId),
  CONSTRAINT Qos_object FOREIGN KEY (owner) REFERENCES BaseObject (id) ON DELETE CASCADE,
  CONSTRAINT Qos_name FOREIGN KEY (nameId) REFERENCES QosName (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE OfflineService (
  nameId INT        NOT NULL,
  owner  BINARY(16) NOT NULL,
  PRIMARY KEY (owner, nameId),
  CONSTRAINT OfflineService_object FOREIGN KEY (owner) REFERENCES BaseObject (id) ON DELETE CASCADE,
  CONSTRAINT OfflineService_name FOREIGN KEY (nameId) REFERENCES OfflineServiceName (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
