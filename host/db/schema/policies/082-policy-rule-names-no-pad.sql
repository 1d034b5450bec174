-- Rule names are compared byte by byte, trailing blanks included: "a" and "a " are two
-- rules to the policy manager, so they must be two keys to the database too. The binary
-- collation of the tables pads with blanks when it compares (PAD SPACE), so it would
-- take them for one name and refuse the second as a duplicate key; the NO PAD binary
-- collation does not. Rows stored before could only hold names that differ in more than
-- trailing blanks, so no key becomes a duplicate.
ALTER TABLE PolicyRule MODIFY name VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL;

ALTER TABLE EffectivePolicyRule MODIFY name VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL;
