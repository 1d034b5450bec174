-- What an updater last wrote for an environment, as a digest of everything it wrote the
-- rows from: a refresh that finds the same digest has nothing to change and writes
-- nothing. NULL: never written by an updater (or written before this column existed),
-- so the next refresh writes everything.
ALTER TABLE Environment ADD COLUMN mirrorDigest BINARY(16) NULL;
