-- Computations of effective policies run one at a time: each locks this one row first,
-- before it reads anything, so that its snapshot holds what the computation before it
-- committed (two computing side by side would each write over the other's subtree from
-- what it read before). Reads of stored effective policies never take it.
CREATE TABLE PolicyComputationLock (
  id INT NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_nopad_bin;

INSERT INTO PolicyComputationLock (id) VALUES (1);
