-- An allocation no longer deletes its pool's ended leases first: the lowest address that
-- is free or held by an ended lease of the pool is the one handed out, and an ended
-- lease's row is taken over by the new lease. Deleting thousands of leases that ended
-- together made the next caller wait for all of them; the ones nobody takes over are
-- ended by a sweep outside any request, a bounded batch at a time.
--
-- A configured address may stay inside a free row (settling its note no longer splits the
-- row): the allocation that reaches it steps past it.

-- Notes are looked up by pool only (a rebuild deletes its pool's); the address index cost
-- every note's writing and deletion.
ALTER TABLE IPPoolAddressChange DROP KEY IPPoolAddressChange_address;

-- An allocation that names no pool tries the pools without bindings in the order of their
-- identifiers, each half an unsigned number. An id's bytes hold each half in the machine's
-- byte order, little-endian on every machine the node runs on; this key holds them
-- big-endian, so that the first candidate is one index probe however many pools there are.
ALTER TABLE IPPool
  ADD COLUMN candidateOrder BINARY(16)
    AS (CONCAT(REVERSE(SUBSTRING(id, 1, 8)), REVERSE(SUBSTRING(id, 9, 8)))) STORED,
  ADD KEY IPPool_candidateOrder (disabled, candidateOrder);

-- Takes the first address, whose halves are lo and hi, out of pool p's free row that ends
-- at e and starts at k.
CREATE PROCEDURE IPPoolFreeTakeFirst(p BINARY(16), k BINARY(16), e BINARY(16), lo BIGINT, hi BIGINT)
BEGIN
  DECLARE nextLow BIGINT;
  DECLARE nextHigh BIGINT;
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
END;

DROP PROCEDURE IPPoolLeaseLowest;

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
  -- The lowest of the pool's ended leases (an index probe tells whether there is any), when
  -- it is below the lowest free address; one the general way has to look at (its address
  -- configured, or no longer the pool's) sends the caller there.
  IF blocked = 0 AND (SELECT MIN(endDate) FROM IPPoolTempLease WHERE pool = p) < nowTime THEN
    SELECT ipLow, ipHigh INTO endedLow, endedHigh FROM IPPoolTempLease
      WHERE pool = p AND endDate < nowTime
      ORDER BY CAST(ipHigh AS UNSIGNED), CAST(ipLow AS UNSIGNED) LIMIT 1;
    SET endedKey = UNHEX(CONCAT(LPAD(HEX(endedHigh), 16, '0'), LPAD(HEX(endedLow), 16, '0')));
    IF k IS NULL OR endedKey < k THEN
      IF EXISTS (SELECT 1 FROM IPAddress WHERE high = endedHigh AND low = endedLow)
         OR NOT IFNULL((SELECT r.pool = p AND r.endKey >= endedKey FROM IPPoolRange r
                        WHERE r.startKey <= endedKey ORDER BY r.startKey DESC LIMIT 1), 0) THEN
        SET blocked = 1;
      ELSE
        SET takeOver = 1, k = endedKey, lo = endedLow, hi = endedHigh;
      END IF;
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
