-- A pool deals with its own ended leases only, and with nothing of other pools'.
--
-- Each lease names the pool it was taken from: the ended leases of one pool are one range
-- of the (pool, endDate) index, whatever other pools hold.
ALTER TABLE IPPoolTempLease
  ADD COLUMN pool BINARY(16) NULL,
  ADD KEY IPPoolTempLease_poolEnd (pool, endDate);

-- Leases of a pool's addresses that name another pool (left by a pool destroyed or a range
-- moved before the range came to this pool): the earliest of their ends, NULL for none.
-- Once it has passed, the pool's next holder makes them its own, and their ends are then
-- its own ended leases. Taking them over when the range arrives would rewrite every one
-- of them (millions in a full /8) inside the writer's request.
ALTER TABLE IPPool ADD COLUMN foreignLeaseEnd DATETIME NULL;

UPDATE IPPoolTempLease
  SET pool = IPPoolOfAddress(UNHEX(CONCAT(LPAD(HEX(ipHigh), 16, '0'), LPAD(HEX(ipLow), 16, '0'))));

-- Leases are deleted only by the holder of their pool's lock (a release, the pool's own
-- ended leases, a lease whose address got configured), which puts the address back into
-- the pool's free ranges itself: noting each deleted lease for a later holder cost every
-- deletion a routine call and a row, and made one pool's clean-up another's work.
DROP TRIGGER IPPoolTempLease_poolAfterDelete;

-- The writers' row (IPPoolLeaseLock) is taken from now on by writers of pools and ranges
-- only, with the pools they change; allocations, releases and usage queries lock only
-- their own pools.

DROP PROCEDURE IPPoolLeaseLowest;

-- As before, but the lease names its pool, and only this pool's ended leases (its own, or
-- others' it has to take over) send the caller the general way.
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
  DECLARE nextLow BIGINT;
  DECLARE nextHigh BIGINT;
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
    SELECT startKey, endKey, startLow, startHigh INTO k, e, lo, hi
      FROM IPPoolFree WHERE pool = p ORDER BY endKey LIMIT 1;
    -- Each test one index probe: the address configured, a lease of this pool ended (its
    -- earliest end), an address of this pool noted. Other pools' leases are theirs.
    SET blocked = EXISTS (SELECT 1 FROM IPAddress WHERE high = hi AND low = lo)
               OR (SELECT MIN(endDate) FROM IPPoolTempLease WHERE pool = p) < nowTime
               OR foreignEnd < nowTime
               OR EXISTS (SELECT 1 FROM IPPoolAddressChange WHERE pool = p);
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
    BEGIN
      -- A lease the free ranges did not know of: the general way sorts it out.
      DECLARE CONTINUE HANDLER FOR 1062 SET k = NULL;
      INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, ip, pool) VALUES (lo, untilTime, hi, txt, p);
    END;
  END IF;
  IF k IS NOT NULL AND blocked = 0 THEN
    IF k = e THEN
      DELETE FROM IPPoolFree WHERE pool = p AND endKey = e;
    ELSE
      -- The next address: the halves hold unsigned bit patterns in signed columns.
      SET nextLow = IF(lo = -1, 0, IF(lo = 9223372036854775807, -9223372036854775807 - 1, lo + 1));
      SET nextHigh = IF(lo <> -1, hi, IF(hi = 9223372036854775807, -9223372036854775807 - 1, hi + 1));
      UPDATE IPPoolFree
        SET startKey = UNHEX(CONCAT(LPAD(HEX(nextHigh), 16, '0'), LPAD(HEX(nextLow), 16, '0'))),
            startLow = nextLow, startHigh = nextHigh
        WHERE pool = p AND endKey = e;
    END IF;
  ELSE
    SET k = NULL;
  END IF;
  SELECT k, p, mask, gatewayL, dns1L, dns2L, off, gatewayH, dns1H, dns2H FROM DUAL WHERE k IS NOT NULL;
  IF own THEN
    COMMIT;
  END IF;
END;
