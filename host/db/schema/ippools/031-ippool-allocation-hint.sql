-- Where an allocation from a pool may start looking: every address of the pool below
-- (hintLow, hintHigh) is leased or configured on a device, and configuredHash is the sum
-- (mod 2^64) of a hash of each configured address below it. An allocation that finds the
-- same sum over the addresses configured now starts at the hint; any other sum, or no row,
-- starts at the pool's first address. Removing a lease below the hint lowers it.
CREATE TABLE IPPoolAllocationHint (
  pool           BINARY(16) NOT NULL,
  hintLow        BIGINT     NOT NULL,
  hintHigh       BIGINT     NOT NULL,
  configuredHash BIGINT     NOT NULL,
  PRIMARY KEY (pool),
  CONSTRAINT IPPoolAllocationHint_pool FOREIGN KEY (pool) REFERENCES IPPool (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
