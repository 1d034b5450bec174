-- A share holds one image row per relative path. Two scans of one share that overlapped
-- (a lease that ran out while a scan was still walking) could each insert the same images;
-- the key makes the second insert fail, and the scan takes that as "known already".
-- The path is too long for an index of its own, so the key holds its SHA-256, computed
-- by the server; a NULL path has no hash and collides with nothing.
-- Duplicates already stored go first, keeping the row with the lowest id.
DELETE later FROM DiskImage AS later
  JOIN DiskImage AS kept
    ON kept.file_share_id = later.file_share_id AND kept.relative_path = later.relative_path AND kept.id < later.id;

ALTER TABLE DiskImage
  ADD COLUMN relative_path_hash BINARY(32) AS (UNHEX(SHA2(relative_path, 256))) STORED,
  ADD UNIQUE KEY DiskImage_share_path (file_share_id, relative_path_hash);
