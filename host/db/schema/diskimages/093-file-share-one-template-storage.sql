-- One registered share is the Library Template Storage (flags bit 8). A second one took the
-- storage over whenever its id sorted lower, and the next storage sync then dropped every
-- virtual-machine template whose files lay on the first; the library's check before a write
-- is no fence against two additions at once, so the key decides: the generated column is 1
-- for the storage and NULL for every other share, and a unique key allows one 1.
-- Databases that hold several storage shares already keep them all (the lowest id stays the
-- storage): every one but that is marked storage_twice and kept out of the key until its
-- flags lose bit 8; the library clears the mark then, so setting the bit again is judged.
ALTER TABLE FileShare ADD COLUMN storage_twice TINYINT NOT NULL DEFAULT 0;

UPDATE FileShare AS later
  JOIN FileShare AS kept
    ON kept.flags & 8 <> 0 AND later.flags & 8 <> 0 AND kept.id < later.id
  SET later.storage_twice = 1;

ALTER TABLE FileShare
  ADD COLUMN template_storage TINYINT AS (IF(flags & 8 <> 0 AND storage_twice = 0, 1, NULL)) STORED,
  ADD UNIQUE KEY FileShare_template_storage (template_storage);
