-- Address pools: a pool is a BaseObject row (type 7) with an IPPool row under the same id,
-- its ranges and its bindings to managed objects. Deleting the BaseObject row removes the
-- rest (cascade). Every address is its 128-bit number as two BIGINT halves, low and high,
-- holding the bit patterns of the unsigned halves (IPv4 held IPv4-compatible, high 0).

CREATE TABLE IPPool (
  id          BINARY(16) NOT NULL,
  netmask     BIGINT     NULL,
  gatewayLow  BIGINT     NULL,
  dns1Low     BIGINT     NULL,
  dns2Low     BIGINT     NULL,
  disabled    INT        NOT NULL DEFAULT 0,
  gatewayHigh BIGINT     NULL,
  dns1High    BIGINT     NULL,
  dns2High    BIGINT     NULL,
  PRIMARY KEY (id),
  CONSTRAINT IPPool_object FOREIGN KEY (id) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- The ranges of a pool never overlap, so their starts keep them apart.
CREATE TABLE IPPoolRange (
  pool      BINARY(16) NOT NULL,
  startLow  BIGINT     NOT NULL,
  endLow    BIGINT     NOT NULL,
  netmask   BIGINT     NULL,
  startHigh BIGINT     NOT NULL,
  endHigh   BIGINT     NOT NULL,
  PRIMARY KEY (pool, startHigh, startLow),
  CONSTRAINT IPPoolRange_pool FOREIGN KEY (pool) REFERENCES IPPool (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE IPPoolBinding (
  pool   BINARY(16) NOT NULL,
  object BINARY(16) NOT NULL,
  PRIMARY KEY (pool, object),
  KEY IPPoolBinding_object (object),
  CONSTRAINT IPPoolBinding_pool FOREIGN KEY (pool) REFERENCES IPPool (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- A temporary lease blocks its address in every pool that covers it. The key makes a
-- second lease of one address fail instead of handing the address out twice.
CREATE TABLE IPPoolTempLease (
  ipLow   BIGINT      NOT NULL,
  endDate DATETIME    NOT NULL,
  ipHigh  BIGINT      NOT NULL,
  ip      VARCHAR(64) NULL,
  PRIMARY KEY (ipHigh, ipLow),
  KEY IPPoolTempLease_endDate (endDate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- One row that the exclusive lease operations lock first, with every IPPool row, before
-- they read anything: releases, usage queries, clean-ups, allocations without a named
-- pool and the writers of pools and ranges run one after another, each seeing what the
-- previous one committed. An allocation from a named pool locks that pool's row only.
CREATE TABLE IPPoolLeaseLock (
  id INT NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

INSERT INTO IPPoolLeaseLock (id) VALUES (1);
