-- The leases of a pool in address order (leaseKey: the address's 16 big-endian bytes,
-- whose byte order is number order, which the signed halves' is not), so that the lowest
-- of a pool's ended leases is found by looking at its lowest leases first, where leases
-- that ended together usually are, instead of reading every ended one.
ALTER TABLE IPPoolTempLease
  ADD COLUMN leaseKey BINARY(16)
    AS (UNHEX(CONCAT(LPAD(HEX(ipHigh), 16, '0'), LPAD(HEX(ipLow), 16, '0')))) STORED,
  ADD KEY IPPoolTempLease_poolKey (pool, leaseKey),
  DROP KEY IPPoolTempLease_poolEnd,
  ADD KEY IPPoolTempLease_poolEnd (pool, endDate, leaseKey),
  -- Ended leases are looked for by pool only (the sweep, an allocation): one index less
  -- for every lease written.
  DROP KEY IPPoolTempLease_endDate;

-- The key of pool p's lowest ended lease below `below` (NULL: anywhere), NULL for none,
-- in a few index probes in the usual cases: the pool's lowest lease when it has ended
-- (leases that ended together were mostly taken together, lowest first); all the ended
-- leases when there are at most 256; else the pool's lowest 256 leases in address order,
-- and only when none of those has ended, every ended lease.
CREATE FUNCTION IPPoolLowestEndedLease(p BINARY(16), nowTime DATETIME, below BINARY(16)) RETURNS BINARY(16)
  READS SQL DATA
BEGIN
  DECLARE k BINARY(16) DEFAULT NULL;
  DECLARE d DATETIME DEFAULT NULL;
  DECLARE found INT DEFAULT 1;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET found = 0;
  SELECT leaseKey, endDate INTO k, d FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolKey)
    WHERE pool = p AND (below IS NULL OR leaseKey < below) ORDER BY leaseKey LIMIT 1;
  IF found = 0 THEN
    RETURN NULL;
  END IF;
  IF d < nowTime THEN
    RETURN k;
  END IF;
  SET k = NULL;
  SELECT endDate INTO d FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolEnd)
    WHERE pool = p AND endDate < nowTime ORDER BY endDate LIMIT 256, 1;
  IF found = 1 THEN
    SELECT MIN(low.leaseKey) INTO k
      FROM (SELECT leaseKey, endDate FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolKey)
            WHERE pool = p AND (below IS NULL OR leaseKey < below) ORDER BY leaseKey LIMIT 256) low
      WHERE low.endDate < nowTime;
  END IF;
  IF k IS NULL THEN
    SELECT MIN(leaseKey) INTO k FROM IPPoolTempLease FORCE INDEX (IPPoolTempLease_poolEnd)
      WHERE pool = p AND endDate < nowTime AND (below IS NULL OR leaseKey < below);
  END IF;
  RETURN k;
END;

DROP PROCEDURE IPPoolLeaseLowest;

-- As before, but the pool's lowest ended lease is found by IPPoolLowestEndedLease.
CREATE PROCEDURE IPPoolLeaseLowest(p BINARY(16), nowTime DATETIME, untilTime DATETIME)
BEGIN
  DECLARE own INT DEFAULT @@in_transaction = 0;
  DECLARE known INT DEFAULT NULL;
  DECLARE foreignEnd DATETIME DEFAULT NULL;
  DECLARE off INT DEFAULT NULL;
  DECLARE mask, gatewayL, dns1L, dns2L, gatewayH, dns1H, dns2H BIGINT DEFAULT NULL;
  DECLARE k BINARY(16) DEFAULT NULL;
  DECLARE e BINARY(16) DEFAULT NULL;
  DECLARE lo BIGINT DEFAULT NULL;
  DECLARE hi BIGINT DEFAULT NULL;
  DECLARE endedKey BINARY(16) DEFAULT NULL;
  DECLARE endedLow BIGINT DEFAULT NULL;
  DECLARE endedHigh BIGINT DEFAULT NULL;
  DECLARE takeOver INT DEFAULT 0;
  DECLARE steps INT DEFAULT 0;
  DECLARE blocked INT DEFAULT 1;
  DECLARE txt VARCHAR(64);
  DECLARE colons INT;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET k = NULL;
  -- A failure (a deadlock's victim, a lost lock wait) ends the own transaction before the
  -- error reaches the caller: a connection never goes back to the pool with it open.
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    IF own THEN
      ROLLBACK;
    END IF;
    RESIGNAL;
  END;
  IF own THEN
    START TRANSACTION;
  END IF;
  SELECT freeKnown, disabled, netmask, gatewayLow, dns1Low, dns2Low, gatewayHigh, dns1High, dns2High,
         foreignLeaseEnd
    INTO known, off, mask, gatewayL, dns1L, dns2L, gatewayH, dns1H, dns2H, foreignEnd
    FROM IPPool WHERE id = p FOR UPDATE;
  IF known = 1 AND off = 0 THEN
    -- Leases of others to take over, or addresses noted: the general way settles them.
    SET blocked = IFNULL(foreignEnd < nowTime, 0) OR EXISTS (SELECT 1 FROM IPPoolAddressChange WHERE pool = p);
  END IF;
  IF blocked = 0 THEN
    -- The lowest free address, past configured ones a free row still holds (a few; more
    -- are left to the general way).
    skipping: LOOP
      SET k = NULL;
      SELECT startKey, endKey, startLow, startHigh INTO k, e, lo, hi
        FROM IPPoolFree WHERE pool = p ORDER BY endKey LIMIT 1;
      IF k IS NULL OR NOT EXISTS (SELECT 1 FROM IPAddress WHERE high = hi AND low = lo) THEN
        LEAVE skipping;
      END IF;
      IF steps = 64 THEN
        SET blocked = 1;
        LEAVE skipping;
      END IF;
      CALL IPPoolFreeTakeFirst(p, k, e, lo, hi);
      SET steps = steps + 1;
    END LOOP;
  END IF;
  -- The lowest of the pool's ended leases below the lowest free address; one the general
  -- way has to look at (its address configured, or no longer the pool's) sends the caller
  -- there.
  IF blocked = 0 THEN
    SET endedKey = IPPoolLowestEndedLease(p, nowTime, k);
  END IF;
  IF endedKey IS NOT NULL THEN
    SELECT ipLow, ipHigh INTO endedLow, endedHigh FROM IPPoolTempLease WHERE pool = p AND leaseKey = endedKey;
    IF EXISTS (SELECT 1 FROM IPAddress WHERE high = endedHigh AND low = endedLow)
       OR NOT IFNULL((SELECT r.pool = p AND r.endKey >= endedKey FROM IPPoolRange r
                      WHERE r.startKey <= endedKey ORDER BY r.startKey DESC LIMIT 1), 0) THEN
      SET blocked = 1;
    ELSE
      SET takeOver = 1, k = endedKey, lo = endedLow, hi = endedHigh;
    END IF;
  END IF;
  IF k IS NOT NULL AND blocked = 0 THEN
    -- The address's text as the host writes it: dotted for an IPv4 address held
    -- IPv4-compatible (the upper 96 bits zero); otherwise eight hexadecimal groups in lower
    -- case without leading zeros, the longest run of two or more zero groups (the first of
    -- equally long ones) written "::", and an IPv4-mapped address's last 32 bits dotted.
    -- The server's INET6_NTOA writes that but for one thing: a single zero group as "::"
    -- too, which leaves 8 colons when it begins or ends the text, 7 inside it.
    IF hi = 0 AND lo BETWEEN 0 AND 4294967295 THEN
      SET txt = INET_NTOA(lo);
    ELSE
      SET txt = INET6_NTOA(k);
      SET colons = LENGTH(txt) - LENGTH(REPLACE(txt, ':', ''));
      SET txt = CASE
        WHEN colons = 8 AND LEFT(txt, 2) = '::' THEN CONCAT('0', SUBSTRING(txt, 2))
        WHEN colons = 8 AND RIGHT(txt, 2) = '::' THEN CONCAT(LEFT(txt, LENGTH(txt) - 1), '0')
        WHEN colons = 7 AND LOCATE('::', txt) > 0 THEN REPLACE(txt, '::', ':0:')
        ELSE txt END;
    END IF;
    IF takeOver THEN
      UPDATE IPPoolTempLease SET endDate = untilTime, ip = txt WHERE ipHigh = hi AND ipLow = lo;
    ELSE
      BEGIN
        -- A lease the free ranges did not know of: the general way sorts it out.
        DECLARE CONTINUE HANDLER FOR 1062 SET k = NULL;
        INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, ip, pool) VALUES (lo, untilTime, hi, txt, p);
      END;
      IF k IS NOT NULL THEN
        CALL IPPoolFreeTakeFirst(p, k, e, lo, hi);
      END IF;
    END IF;
  ELSE
    SET k = NULL;
  END IF;
  SELECT k, p, mask, gatewayL, dns1L, dns2L, off, gatewayH, dns1H, dns2H FROM DUAL WHERE k IS NOT NULL;
  IF own THEN
    COMMIT;
  END IF;
END;
