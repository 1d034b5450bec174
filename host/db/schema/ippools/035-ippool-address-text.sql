-- The address text without a loop: the server's INET6_NTOA gives the host's text but for
-- one thing, it writes a single zero group as "::" too; that one case is mended. An
-- allocation from an IPv6 pool writes the text of every lease it makes.
DROP FUNCTION IPPoolAddressText;

-- The text of the address with key k as the host writes it: dotted for an IPv4 address
-- held IPv4-compatible (the upper 96 bits zero); otherwise eight hexadecimal groups in
-- lower case without leading zeros, the longest run of two or more zero groups (the first
-- of equally long ones) written "::", and an IPv4-mapped address's last 32 bits dotted.
CREATE FUNCTION IPPoolAddressText(k BINARY(16)) RETURNS VARCHAR(64)
  DETERMINISTIC
BEGIN
  DECLARE t VARCHAR(64);
  DECLARE colons INT;
  IF LEFT(HEX(k), 24) = '000000000000000000000000' THEN
    RETURN INET_NTOA(CONV(RIGHT(HEX(k), 8), 16, 10));
  END IF;
  SET t = INET6_NTOA(k);
  SET colons = LENGTH(t) - LENGTH(REPLACE(t, ':', ''));
  -- "::" standing for one group: 8 colons when it begins or ends the text, 7 inside it.
  IF LEFT(t, 2) = '::' AND colons = 8 THEN
    RETURN CONCAT('0', SUBSTRING(t, 2));
  ELSEIF RIGHT(t, 2) = '::' AND colons = 8 THEN
    RETURN CONCAT(LEFT(t, LENGTH(t) - 1), '0');
  ELSEIF LOCATE('::', t) > 0 AND colons = 7 THEN
    RETURN REPLACE(t, '::', ':0:');
  END IF;
  RETURN t;
END;
