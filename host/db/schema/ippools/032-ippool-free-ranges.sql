-- The free addresses of every pool kept as ranges, so that an allocation finds the lowest
-- free address with one indexed read whatever the pool's size, fill or configured
-- addresses. It replaces the allocation hint, whose check read every configured address
-- below it and whose walk read every lease above a freed address.
DROP TABLE IPPoolAllocationHint;

-- The 128-bit number of an address as 16 big-endian bytes: byte order is number order,
-- which the signed halves are not (a half of 2^63 or more is negative there).
ALTER TABLE IPPoolRange
  ADD COLUMN startKey BINARY(16) AS (UNHEX(CONCAT(LPAD(HEX(startHigh), 16, '0'), LPAD(HEX(startLow), 16, '0')))) PERSISTENT,
  ADD COLUMN endKey BINARY(16) AS (UNHEX(CONCAT(LPAD(HEX(endHigh), 16, '0'), LPAD(HEX(endLow), 16, '0')))) PERSISTENT,
  ADD KEY IPPoolRange_startKey (startKey);

-- 1 once the pool's IPPoolFree rows were built from its ranges, leases and configured
-- addresses; 0 (a pool stored before this file) builds them at its next use.
ALTER TABLE IPPool ADD COLUMN freeKnown INT NOT NULL DEFAULT 0;

-- Disjoint ranges of a pool's addresses that are neither leased nor configured (keys as
-- above; startLow and startHigh are the start's halves as the other tables hold them).
-- Written only by the holder of the pool's IPPool row lock.
CREATE TABLE IPPoolFree (
  pool      BINARY(16) NOT NULL,
  startKey  BINARY(16) NOT NULL,
  endKey    BINARY(16) NOT NULL,
  startLow  BIGINT     NOT NULL,
  startHigh BIGINT     NOT NULL,
  PRIMARY KEY (pool, startKey),
  CONSTRAINT IPPoolFree_pool FOREIGN KEY (pool) REFERENCES IPPool (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Addresses of some pool whose state changed behind its free ranges' back: configured or
-- dropped on a device, or a lease deleted. The pool's next operation looks at each again
-- under its lock and deletes the row.
CREATE TABLE IPPoolAddressChange (
  id      BIGINT     NOT NULL AUTO_INCREMENT,
  address BINARY(16) NOT NULL,
  low     BIGINT     NOT NULL,
  high    BIGINT     NOT NULL,
  PRIMARY KEY (id),
  KEY IPPoolAddressChange_address (address)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Notes an address that lies in a range of some pool; others concern no pool.
CREATE PROCEDURE IPPoolAddressChanged(changedLow BIGINT, changedHigh BIGINT)
BEGIN
  DECLARE k BINARY(16);
  IF changedLow IS NOT NULL AND changedHigh IS NOT NULL THEN
    SET k = UNHEX(CONCAT(LPAD(HEX(changedHigh), 16, '0'), LPAD(HEX(changedLow), 16, '0')));
    IF EXISTS (SELECT 1 FROM IPPoolRange r
               WHERE r.startKey = (SELECT MAX(s.startKey) FROM IPPoolRange s WHERE s.startKey <= k)
                 AND r.endKey >= k) THEN
      INSERT INTO IPPoolAddressChange (address, low, high) VALUES (k, changedLow, changedHigh);
    END IF;
  END IF;
END;

CREATE TRIGGER IPAddress_poolAfterInsert AFTER INSERT ON IPAddress FOR EACH ROW
BEGIN
  CALL IPPoolAddressChanged(NEW.low, NEW.high);
END;

CREATE TRIGGER IPAddress_poolAfterUpdate AFTER UPDATE ON IPAddress FOR EACH ROW
BEGIN
  IF NOT (OLD.low <=> NEW.low AND OLD.high <=> NEW.high) THEN
    CALL IPPoolAddressChanged(OLD.low, OLD.high);
    CALL IPPoolAddressChanged(NEW.low, NEW.high);
  END IF;
END;

CREATE TRIGGER IPAddress_poolAfterDelete AFTER DELETE ON IPAddress FOR EACH ROW
BEGIN
  CALL IPPoolAddressChanged(OLD.low, OLD.high);
END;

CREATE TRIGGER IPPoolTempLease_poolAfterDelete AFTER DELETE ON IPPoolTempLease FOR EACH ROW
BEGIN
  CALL IPPoolAddressChanged(OLD.ipLow, OLD.ipHigh);
END;
