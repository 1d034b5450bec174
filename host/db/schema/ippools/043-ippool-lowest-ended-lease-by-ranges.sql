-- The lowest ended lease of a pool is looked for by ranges of the pool's index only.

DROP FUNCTION IPPoolLowestEndedLease;

CREATE FUNCTION IPPoolLowestEndedLease(p BINARY(16), nowTime DATETIME, below BINARY(16)) RETURNS BINARY(16)
  READS SQL DATA
BEGIN
  DECLARE k BINARY(16) DEFAULT NULL;
  DECLARE d DATETIME DEFAULT NULL;
  DECLARE found INT DEFAULT 1;
  -- Every test below is a range of the pool's index (an "IS NULL OR" would read the whole
  -- index part of the pool whenever its lowest lease is not below); the all-ones address,
  -- which no bound lies above, is looked at on its own.
  DECLARE bound BINARY(16) DEFAULT IFNULL(below, UNHEX(REPEAT('FF', 16)));
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET found = 0;
  SELECT leaseKey, endDate INTO k, d FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolKey)
    WHERE pool = p AND leaseKey < bound ORDER BY leaseKey LIMIT 1;
  IF found = 0 THEN
    SET k = NULL;
  ELSEIF d < nowTime THEN
    RETURN k;
  ELSE
    SET k = NULL;
    SELECT endDate INTO d FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolEnd)
      WHERE pool = p AND endDate < nowTime ORDER BY endDate LIMIT 256, 1;
  END IF;
  IF found = 1 AND k IS NULL THEN
    SELECT MIN(low.leaseKey) INTO k
      FROM (SELECT leaseKey, endDate FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolKey)
            WHERE pool = p AND leaseKey < bound ORDER BY leaseKey LIMIT 256) low
      WHERE low.endDate < nowTime;
  END IF;
  IF k IS NULL THEN
    SELECT MIN(leaseKey) INTO k FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolEnd)
      WHERE pool = p AND endDate < nowTime AND leaseKey < bound;
  END IF;
  IF k IS NULL AND below IS NULL
     AND EXISTS (SELECT 1 FROM IPPoolTempLease WHERE pool = p AND leaseKey = bound AND endDate < nowTime) THEN
    SET k = bound;
  END IF;
  RETURN k;
END;

