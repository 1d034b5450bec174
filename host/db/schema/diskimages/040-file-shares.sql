-- The disk image library: registered SMB file shares and the disk images found on them.
-- Paths are compared byte by byte (binary collation). An image row follows its share:
-- deleting a share deletes its images, so no image ever names a share that is gone.
CREATE TABLE FileShare (
  id          BINARY(16)    NOT NULL,
  name        TEXT          NULL,
  path        VARCHAR(1024) NULL,
  comment     TEXT          NULL,
  user_name   TEXT          NULL,
  password    TEXT          NULL,
  status      INT           NULL,
  status_time DATETIME      NULL,
  flags       INT           NULL,
  total_size  BIGINT        NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE DiskImage (
  id            BINARY(16)    NOT NULL,
  file_share_id BINARY(16)    NULL,
  name          TEXT          NULL,
  comment       TEXT          NULL,
  relative_path VARCHAR(1024) NULL,
  full_path     VARCHAR(1024) NULL,
  enabled       INT           NULL,
  size_bytes    BIGINT        NULL,
  PRIMARY KEY (id),
  KEY DiskImage_share (file_share_id),
  KEY DiskImage_full_path (full_path(255)),
  CONSTRAINT DiskImage_share FOREIGN KEY (file_share_id) REFERENCES FileShare (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
