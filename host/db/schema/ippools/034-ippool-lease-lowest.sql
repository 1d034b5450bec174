-- A pool's free ranges keyed by their ends: taking addresses from a range's start, what
-- nearly every allocation does, then changes its row in place instead of moving it in the
-- key, which would leave a deleted entry behind that the next search for the pool's
-- lowest range steps over until the server purges it. Disjoint ranges have their ends in
-- the order of their starts.
ALTER TABLE IPPoolFree DROP PRIMARY KEY, ADD PRIMARY KEY (pool, endKey);

-- The text of the address with key k as the host writes it: dotted for an IPv4 address
-- held IPv4-compatible (the upper 96 bits zero); otherwise eight hexadecimal groups in
-- lower case without leading zeros, the longest run of two or more zero groups (the first
-- of equally long ones) written "::", and an IPv4-mapped address's last 32 bits dotted.
-- (The server's INET6_NTOA differs: it shortens a single zero group too.)
CREATE FUNCTION IPPoolAddressText(k BINARY(16)) RETURNS VARCHAR(64)
  DETERMINISTIC
BEGIN
  DECLARE h CHAR(32) DEFAULT LOWER(HEX(k));
  DECLARE groups INT DEFAULT 8;
  DECLARE i INT DEFAULT 0;
  DECLARE runStart INT DEFAULT -1;
  DECLARE bestStart INT DEFAULT -1;
  DECLARE bestLength INT DEFAULT 1;
  DECLARE txt VARCHAR(64) DEFAULT '';
  IF LEFT(h, 24) = '000000000000000000000000' THEN
    RETURN INET_NTOA(CONV(RIGHT(h, 8), 16, 10));
  END IF;
  IF LEFT(h, 24) = '00000000000000000000ffff' THEN
    SET groups = 6;
  END IF;
  WHILE i < groups DO
    IF SUBSTRING(h, 4 * i + 1, 4) = '0000' THEN
      IF runStart < 0 THEN
        SET runStart = i;
      END IF;
      IF i - runStart + 1 > bestLength THEN
        SET bestStart = runStart, bestLength = i - runStart + 1;
      END IF;
    ELSE
      SET runStart = -1;
    END IF;
    SET i = i + 1;
  END WHILE;
  SET i = 0;
  WHILE i < groups DO
    IF i = bestStart THEN
      SET txt = CONCAT(txt, '::'), i = i + bestLength;
    ELSE
      SET txt = CONCAT(txt, IF(txt = '' OR RIGHT(txt, 1) = ':', '', ':'), LOWER(CONV(SUBSTRING(h, 4 * i + 1, 4), 16, 16))),
          i = i + 1;
    END IF;
  END WHILE;
  IF groups = 6 THEN
    SET txt = CONCAT(txt, IF(RIGHT(txt, 1) = ':', '', ':'), INET_NTOA(CONV(RIGHT(h, 8), 16, 10)));
  END IF;
  RETURN txt;
END;

-- The usual allocation from a named pool in one call: lock the pool's row and, when the
-- pool needs no settling (its free ranges built, no lease ended, nothing noted for it)
-- and its lowest free address is neither configured nor leased, lease that address until
-- untilTime and take it from its free range. @ippoolLeasedKey is the leased address's
-- key, or NULL when the caller has to go the general way (holding the pool's lock then).
-- The lock comes first: every read after it sees what the pool's previous holder wrote.
CREATE PROCEDURE IPPoolLeaseLowest(p BINARY(16), nowTime DATETIME, untilTime DATETIME)
BEGIN
  DECLARE known INT DEFAULT NULL;
  DECLARE off INT DEFAULT NULL;
  DECLARE k BINARY(16) DEFAULT NULL;
  DECLARE e BINARY(16) DEFAULT NULL;
  DECLARE lo BIGINT DEFAULT NULL;
  DECLARE hi BIGINT DEFAULT NULL;
  DECLARE nextLow BIGINT;
  DECLARE nextHigh BIGINT;
  DECLARE blocked INT DEFAULT 1;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET k = NULL;
  SET @ippoolLeasedKey = NULL;
  SELECT freeKnown, disabled INTO known, off FROM IPPool WHERE id = p FOR UPDATE;
  IF known = 1 AND off = 0 THEN
    SELECT f.startKey, f.endKey, f.startLow, f.startHigh,
           EXISTS (SELECT 1 FROM IPAddress a WHERE a.high = f.startHigh AND a.low = f.startLow)
             OR EXISTS (SELECT 1 FROM IPPoolTempLease l WHERE l.endDate < nowTime)
             OR EXISTS (SELECT 1 FROM IPPoolAddressChange c WHERE c.pool = f.pool)
      INTO k, e, lo, hi, blocked
      FROM IPPoolFree f WHERE f.pool = p ORDER BY f.endKey LIMIT 1;
  END IF;
  IF k IS NOT NULL AND blocked = 0 THEN
    BEGIN
      -- A lease the free ranges did not know of: the general way sorts it out.
      DECLARE CONTINUE HANDLER FOR 1062 SET k = NULL;
      INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, ip)
        VALUES (lo, untilTime, hi, IPPoolAddressText(k));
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
    SET @ippoolLeasedKey = k;
  END IF;
END;
