-- The pool a noted address lay in when it was noted, so that a pool's holder learns with
-- one index probe whether anything was noted for it (instead of joining the notes with
-- every range of the pool on each allocation). A range that moved to another pool since
-- leaves its notes pointing at the old one, whose holder hands them on.
ALTER TABLE IPPoolAddressChange
  ADD COLUMN pool BINARY(16) NULL,
  ADD KEY IPPoolAddressChange_pool (pool);

-- The pool whose range holds the address k, if any.
CREATE FUNCTION IPPoolOfAddress(k BINARY(16)) RETURNS BINARY(16)
  READS SQL DATA
BEGIN
  RETURN (SELECT r.pool FROM IPPoolRange r
          WHERE r.startKey = (SELECT MAX(s.startKey) FROM IPPoolRange s WHERE s.startKey <= k)
            AND r.endKey >= k
          LIMIT 1);
END;

UPDATE IPPoolAddressChange SET pool = IPPoolOfAddress(address);

DROP PROCEDURE IPPoolAddressChanged;

-- Notes an address that lies in a range of some pool; others concern no pool.
CREATE PROCEDURE IPPoolAddressChanged(changedLow BIGINT, changedHigh BIGINT)
BEGIN
  DECLARE k BINARY(16);
  DECLARE p BINARY(16);
  IF changedLow IS NOT NULL AND changedHigh IS NOT NULL THEN
    SET k = UNHEX(CONCAT(LPAD(HEX(changedHigh), 16, '0'), LPAD(HEX(changedLow), 16, '0')));
    SET p = IPPoolOfAddress(k);
    IF p IS NOT NULL THEN
      INSERT INTO IPPoolAddressChange (address, low, high, pool) VALUES (k, changedLow, changedHigh, p);
    END IF;
  END IF;
END;
