-- The lowest ended lease of a pool is found by one probe of the (pool, endDate, leaseKey)
-- index for each second in which some of the pool's leases ended: within one second the
-- index holds them in address order, so the first entry of each second is its lowest. The
-- sweep ends every second what nobody took over, so there are a few such seconds, however
-- many leases ended in them and wherever they lie among live ones (before, ended leases
-- above more than 256 live ones were all read, and so were all of them whenever the pool
-- had no lease below the bound at all).

DROP FUNCTION IPPoolLowestEndedLease;

CREATE FUNCTION IPPoolLowestEndedLease(p BINARY(16), nowTime DATETIME, below BINARY(16)) RETURNS BINARY(16)
  READS SQL DATA
BEGIN
  DECLARE k BINARY(16) DEFAULT NULL;
  DECLARE best BINARY(16) DEFAULT NULL;
  DECLARE d DATETIME DEFAULT NULL;
  DECLARE endSeconds INT DEFAULT 0;
  DECLARE found INT DEFAULT 1;
  -- Every test below is a range of one of the pool's indexes; the all-ones address, which
  -- no bound lies above, counts whenever there is no bound.
  DECLARE bound BINARY(16) DEFAULT IFNULL(below, UNHEX(REPEAT('FF', 16)));
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET found = 0;
  -- The pool's lowest lease below the bound: where leases taken together and ended
  -- together usually begin.
  SELECT leaseKey, endDate INTO k, d FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolKey)
    WHERE pool = p AND leaseKey < bound ORDER BY leaseKey LIMIT 1;
  IF found = 1 AND d < nowTime THEN
    RETURN k;
  END IF;
  IF found = 0 THEN
    IF below IS NULL
       AND EXISTS (SELECT 1 FROM IPPoolTempLease WHERE pool = p AND leaseKey = bound AND endDate < nowTime) THEN
      RETURN bound;
    END IF;
    RETURN NULL;
  END IF;
  -- The lowest ended lease of each second, one probe each.
  SET found = 1, d = NULL, k = NULL;
  SELECT endDate, leaseKey INTO d, k FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolEnd)
    WHERE pool = p AND endDate < nowTime ORDER BY endDate, leaseKey LIMIT 1;
  WHILE found = 1 AND endSeconds < 32 DO
    IF (below IS NULL OR k < bound) AND (best IS NULL OR k < best) THEN
      SET best = k;
    END IF;
    SET endSeconds = endSeconds + 1;
    SELECT endDate, leaseKey INTO d, k FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolEnd)
      WHERE pool = p AND endDate > d AND endDate < nowTime ORDER BY endDate, leaseKey LIMIT 1;
  END WHILE;
  IF found = 0 THEN
    RETURN best;
  END IF;
  -- Leases ended in more seconds than that (a sweep that fell behind, a host that was
  -- down): the lowest 256 leases below what was found, and only when none of those has
  -- ended, every ended lease below it.
  IF best IS NOT NULL THEN
    SET bound = best;
  END IF;
  SET k = NULL;
  SELECT MIN(low.leaseKey) INTO k
    FROM (SELECT leaseKey, endDate FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolKey)
          WHERE pool = p AND leaseKey < bound ORDER BY leaseKey LIMIT 256) low
    WHERE low.endDate < nowTime;
  IF k IS NULL THEN
    SELECT MIN(leaseKey) INTO k FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolEnd)
      WHERE pool = p AND endDate < nowTime AND leaseKey < bound;
  END IF;
  IF k IS NULL AND best IS NULL AND below IS NULL
     AND EXISTS (SELECT 1 FROM IPPoolTempLease WHERE pool = p AND leaseKey = bound AND endDate < nowTime) THEN
    SET k = bound;
  END IF;
  RETURN IFNULL(k, best);
END;
