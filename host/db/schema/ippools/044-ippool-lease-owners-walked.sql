-- The first value above `after` (NULL: the lowest) that leases name as their pool and that
-- is no pool (one destroyed while they ran), NULL when there is none: one probe of the
-- lease index per pool the leases name, however many leases each has. (The server reads a
-- GROUP BY of the pool column either that way or by a walk of the whole index, as its
-- statistics of the moment have it.)
CREATE FUNCTION IPPoolNextGoneLeaseOwner(after BINARY(16)) RETURNS BINARY(16)
  READS SQL DATA
BEGIN
  DECLARE v BINARY(16) DEFAULT after;
  DECLARE found INT DEFAULT 1;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET found = 0;
  LOOP
    IF v IS NULL THEN
      SELECT pool INTO v FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolKey)
        WHERE pool IS NOT NULL ORDER BY pool LIMIT 1;
    ELSE
      SELECT pool INTO v FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolKey)
        WHERE pool > v ORDER BY pool LIMIT 1;
    END IF;
    IF found = 0 THEN
      RETURN NULL;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM IPPool WHERE id = v) THEN
      RETURN v;
    END IF;
  END LOOP;
END;
