-- A share's path and flags name one share. The library's check (list the shares, compare,
-- insert) is no fence: two additions of one path and flags at once both passed it and the
-- share was stored twice, and a change of path could move a share onto another's. The key
-- makes the second write fail; the library answers it as the duplicate it is.
-- The path is too long for an index of its own, so the key holds the SHA-256 of flags and
-- path, computed by the server; a NULL flags or path is marked apart from any value, so two
-- shares that both lack it collide as the library's check has them.
-- Shares stored twice already stay: deleting one would lose its credentials and its images.
-- All but the one with the lowest id are marked registered_twice and kept out of the key
-- until a change of their path or flags puts them under it again.
ALTER TABLE FileShare ADD COLUMN registered_twice TINYINT NOT NULL DEFAULT 0;

UPDATE FileShare AS later
  JOIN FileShare AS kept
    ON kept.path <=> later.path AND kept.flags <=> later.flags AND kept.id < later.id
  SET later.registered_twice = 1;

ALTER TABLE FileShare
  ADD COLUMN path_flags_hash BINARY(32) AS (IF(registered_twice = 0,
      UNHEX(SHA2(CONCAT(IFNULL(CONCAT('f', flags), 'n'), '|', IFNULL(CONCAT('p', path), 'n')), 256)), NULL)) STORED,
  ADD UNIQUE KEY FileShare_path_flags (path_flags_hash);
