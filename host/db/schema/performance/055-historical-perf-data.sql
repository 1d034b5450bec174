-- The performance history: rings of time slots per level. timeId holds the level's
-- sampling rate in its high 32 bits and the slot number in its low 32 bits; time is the
-- tick at which the row was written. A row is written by update, else insert, so two
-- writers of one (guid, timeId) must leave one row: that is the unique key.
-- A level reads the rows of a time-id range written within one period, across all objects;
-- rows of older turns of a ring share the time ids, so the period's time bounds the scan.
-- The rows are stored in (timeId, time) order, so such a read is a range of adjacent rows
-- per time id: it costs the rows it takes, not the history's size, and never a lookup per
-- row (a key led by the object scattered a slot's rows one per page over the whole table,
-- a random read per row once the history outgrows the buffer pool). A level's deletion
-- takes its whole time-id range up to a time: a range of the same order.
CREATE TABLE HistoricalPerfData (
  guid   BINARY(16) NOT NULL,
  timeId BIGINT     NOT NULL,
  time   DATETIME   NOT NULL,
  D0  DOUBLE NULL, D1  DOUBLE NULL, D2  DOUBLE NULL, D3  DOUBLE NULL, D4  DOUBLE NULL,
  D5  DOUBLE NULL, D6  DOUBLE NULL, D7  DOUBLE NULL, D8  DOUBLE NULL, D9  DOUBLE NULL,
  D10 DOUBLE NULL, D11 DOUBLE NULL, D12 DOUBLE NULL, D13 DOUBLE NULL, D14 DOUBLE NULL,
  D15 DOUBLE NULL, D16 DOUBLE NULL, D17 DOUBLE NULL, D18 DOUBLE NULL, D19 DOUBLE NULL,
  D20 DOUBLE NULL, D21 DOUBLE NULL, D22 DOUBLE NULL, D23 DOUBLE NULL, D24 DOUBLE NULL,
  D25 DOUBLE NULL, D26 DOUBLE NULL, D27 DOUBLE NULL, D28 DOUBLE NULL, D29 DOUBLE NULL,
  PRIMARY KEY (timeId, time, guid),
  UNIQUE KEY HistoricalPerfData_object (guid, timeId)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
