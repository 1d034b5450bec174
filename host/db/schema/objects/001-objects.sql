-- The objects tree, the rights on its objects, and the two views over them.
-- Conventions of every schema file: InnoDB, utf8mb4 with a binary collation (texts
-- compare and sort byte by byte), identifiers as BINARY(16), times as DATETIME in UTC.
-- A statement ends with a line ending in ';'.

CREATE TABLE BaseObject (
  id          BINARY(16)   NOT NULL,
  type        INT          NOT NULL,
  name        VARCHAR(255) NULL,
  description TEXT         NULL,
  parent      BINARY(16)   NULL,
  PRIMARY KEY (id),
  KEY BaseObject_parent (parent),
  KEY BaseObject_type (type)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE ObjectRight (
  sid     VARCHAR(255) NOT NULL,
  object  BINARY(16)   NOT NULL,
  rightId INT          NOT NULL,
  PRIMARY KEY (sid, object, rightId),
  KEY ObjectRight_object (object)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Every object with every object above it. UNION (not UNION ALL) ends the recursion
-- even if a broken parent link makes a cycle; such an object is still never listed as
-- its own ancestor.
CREATE VIEW vParents (object, ancestor) AS
  WITH RECURSIVE up (object, ancestor) AS (
    SELECT id, parent FROM BaseObject WHERE parent IS NOT NULL
    UNION
    SELECT up.object, b.parent FROM up JOIN BaseObject b ON b.id = up.ancestor
     WHERE b.parent IS NOT NULL
  )
  SELECT object, ancestor FROM up WHERE object <> ancestor;

-- A right granted on an object holds for the object and for everything below it.
CREATE VIEW vSecurity (sid, object, rightId) AS
  SELECT r.sid, r.object, r.rightId FROM ObjectRight r
  UNION
  SELECT r.sid, p.object, r.rightId FROM ObjectRight r JOIN vParents p ON p.ancestor = r.object;

-- The global scope (root of the tree; KXB::getGlobalScope) and the root of the physical
-- tree below it (hardware nodes hang here). Identifier bytes: each 64-bit half in the
-- machine's (little-endian) byte order.
INSERT INTO BaseObject (id, type, name, description, parent) VALUES
  (x'4F2BD1D555773E8CD640C1133FE773BA', 1000, 'Global scope', NULL, NULL),
  (x'1E0D9C8B7A6F5E1D21304F5E6D7C8B9A', 6, 'Physical root', NULL, x'4F2BD1D555773E8CD640C1133FE773BA');
