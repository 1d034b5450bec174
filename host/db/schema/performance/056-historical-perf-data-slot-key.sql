-- One row per object and time id, as before, but kept in (time id, object) order: a tick
-- writes one slot's rows of every object, and under the object's order each of them
-- landed on a leaf of its own spread over the whole key (one random page read per row
-- once the history outgrew the buffer pool, most of a tick's time). In time-id order a
-- slot's entries lie side by side, as they do in the table itself.
ALTER TABLE HistoricalPerfData
  DROP KEY HistoricalPerfData_object,
  ADD UNIQUE KEY HistoricalPerfData_slot (timeId, guid);
