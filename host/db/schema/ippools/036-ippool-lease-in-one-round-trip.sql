-- The usual allocation from a named pool in one round trip to the server: called outside
-- any transaction, the procedure keeps one of its own (the lock on the pool's row is held
-- until its COMMIT), and it answers with the leased address's key and the pool's network
-- data as a result set instead of a session variable read by a second statement. Called
-- inside a transaction, it leaves commit and rollback to that transaction's owner.
DROP PROCEDURE IPPoolLeaseLowest;
-- Its one caller writes the text itself now: called inside the INSERT it cost more than the
-- statements it held.
DROP FUNCTION IPPoolAddressText;

-- Lock the pool's row and, when the pool needs no settling (its free ranges built, no
-- lease ended, nothing noted for it) and its lowest free address is neither configured
-- nor leased, lease that address until untilTime and take it from its free range. The
-- result: one row (the address's key, then the pool's id, netmask, gateway, name servers
-- and disabled flag) when it leased one; no row when the caller has to go the general way.
-- The lock comes first: every read after it sees what the pool's previous holder wrote.
CREATE PROCEDURE IPPoolLeaseLowest(p BINARY(16), nowTime DATETIME, untilTime DATETIME)
BEGIN
  DECLARE own INT DEFAULT @@in_transaction = 0;
  DECLARE known INT DEFAULT NULL;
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
  SELECT freeKnown, disabled, netmask, gatewayLow, dns1Low, dns2Low, gatewayHigh, dns1High, dns2High
    INTO known, off, mask, gatewayL, dns1L, dns2L, gatewayH, dns1H, dns2H
    FROM IPPool WHERE id = p FOR UPDATE;
  IF known = 1 AND off = 0 THEN
    SELECT startKey, endKey, startLow, startHigh INTO k, e, lo, hi
      FROM IPPoolFree WHERE pool = p ORDER BY endKey LIMIT 1;
    -- Each test one index probe: the address configured, a lease of any pool ended (the
    -- earliest end), an address of this pool noted.
    SET blocked = EXISTS (SELECT 1 FROM IPAddress WHERE high = hi AND low = lo)
               OR (SELECT MIN(endDate) FROM IPPoolTempLease) < nowTime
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
      INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, ip) VALUES (lo, untilTime, hi, txt);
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
