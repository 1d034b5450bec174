-- Free-form settings of hardware nodes. (node, name) is the key: a setting is written
-- with an upsert, so two writers of one name leave one row.
CREATE TABLE HNsettings (
  node  BINARY(16)   NOT NULL,
  name  VARCHAR(255) NOT NULL,
  value TEXT         NULL,
  PRIMARY KEY (node, name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
