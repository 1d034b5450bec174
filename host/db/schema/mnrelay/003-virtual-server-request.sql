-- Requests for new virtual servers, one row per request, keyed by the request id. The
-- texts are the plain values (never their Base64 wire form); a NULL optional column
-- means the client did not give that field. state holds the request state's number.
CREATE TABLE VirtualServerRequest (
  id                BINARY(16) NOT NULL,
  state             INT        NOT NULL,
  creation_date     INT        NOT NULL,
  modification_date INT        NOT NULL,
  name              TEXT       NOT NULL,
  owner_login       TEXT       NOT NULL,
  owner_contact     TEXT       NULL,
  owner_full_name   TEXT       NULL,
  description       TEXT       NULL,
  os_type           TEXT       NULL,
  platform          TEXT       NOT NULL,
  sample_name       TEXT       NOT NULL,
  configuration     MEDIUMTEXT NULL,
  comment           TEXT       NULL,
  result            BINARY(16) NULL,
  PRIMARY KEY (id),
  CONSTRAINT VirtualServerRequest_state CHECK (state BETWEEN 0 AND 4)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
