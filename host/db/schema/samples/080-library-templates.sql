-- The status of each virtual-machine template of the Library Template Storage: whether
-- its images could all be reached and how large they are. A row goes with its
-- template's object row.
CREATE TABLE LibraryTemplate (
  id           BINARY(16) NOT NULL,
  availability INT        NULL,
  size_bytes   BIGINT     NULL,
  PRIMARY KEY (id),
  CONSTRAINT LibraryTemplate_object FOREIGN KEY (id) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
