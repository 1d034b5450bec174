-- The ancestors of every object as a table kept by triggers on BaseObject, so that "the
-- objects below X" is a range of the primary key. The recursive view computed the whole
-- tree's closure for every query, whatever its condition on the ancestor.
-- The table holds exactly what the recursive definition gives: an object's parent, and
-- what lies above the parent when the parent exists. A parent link to a missing object
-- ends the chain there, and an object is never listed as its own ancestor, so an object
-- on a cycle has the other objects of the cycle above it. A tree has no cycles, but
-- parent links come from the nodes' reports and stored data may hold one: the triggers
-- keep the table right for them rather than refuse the write.

CREATE TABLE ObjectAncestor (
  object   BINARY(16) NOT NULL,
  ancestor BINARY(16) NOT NULL,
  PRIMARY KEY (ancestor, object),
  KEY ObjectAncestor_object (object)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

INSERT INTO ObjectAncestor (object, ancestor) SELECT object, ancestor FROM vParents;

-- The rows of root and of every object below it, computed again from BaseObject: for a
-- change that makes or breaks a cycle, or changes an id, where the triggers' arithmetic
-- (the rows below an object are disjoint from those above it) does not hold. Called
-- after the change of root's row.
CREATE PROCEDURE ObjectAncestor_rebuild(root BINARY(16))
BEGIN
  DELETE FROM ObjectAncestor WHERE object IN (
    WITH RECURSIVE below (id) AS (
      SELECT root UNION SELECT b.id FROM BaseObject b JOIN below ON b.parent = below.id
    )
    SELECT id FROM below);
  INSERT INTO ObjectAncestor (object, ancestor)
    WITH RECURSIVE below (id) AS (
      SELECT root UNION SELECT b.id FROM BaseObject b JOIN below ON b.parent = below.id
    ), up (object, ancestor) AS (
      SELECT b.id, b.parent FROM below JOIN BaseObject b ON b.id = below.id WHERE b.parent IS NOT NULL
      UNION
      SELECT up.object, b.parent FROM up JOIN BaseObject b ON b.id = up.ancestor WHERE b.parent IS NOT NULL
    )
    SELECT object, ancestor FROM up WHERE object <> ancestor;
END;

-- Hangs node (with whatever already lies below it) under parent, on no cycle: node gets
-- parent and what is above parent, and each object below node gets the same.
CREATE PROCEDURE ObjectAncestor_link(node BINARY(16), parent BINARY(16))
BEGIN
  INSERT INTO ObjectAncestor (object, ancestor) VALUES (node, parent);
  INSERT INTO ObjectAncestor (object, ancestor)
    SELECT node, above.ancestor FROM ObjectAncestor above WHERE above.object = parent;
  IF EXISTS (SELECT 1 FROM ObjectAncestor WHERE ancestor = node) THEN
    INSERT INTO ObjectAncestor (object, ancestor)
      SELECT below.object, above.ancestor FROM ObjectAncestor below JOIN ObjectAncestor above ON above.object = node
       WHERE below.ancestor = node;
  END IF;
END;

-- A new object gets its parent and what is above the parent; objects inserted before it
-- that hang below it get the same.
CREATE TRIGGER BaseObject_ancestorsAfterInsert AFTER INSERT ON BaseObject FOR EACH ROW
BEGIN
  IF NEW.parent IS NOT NULL THEN
    IF NEW.parent = NEW.id OR EXISTS (SELECT 1 FROM ObjectAncestor WHERE ancestor = NEW.id AND object = NEW.parent) THEN
      CALL ObjectAncestor_rebuild(NEW.id);
    ELSE
      CALL ObjectAncestor_link(NEW.id, NEW.parent);
    END IF;
  END IF;
END;

-- A new parent moves the object with everything below it: they lose what was above the
-- object and get what is above it now.
CREATE TRIGGER BaseObject_ancestorsAfterUpdate AFTER UPDATE ON BaseObject FOR EACH ROW
BEGIN
  IF NEW.id <> OLD.id THEN
    CALL ObjectAncestor_rebuild(OLD.id);
    CALL ObjectAncestor_rebuild(NEW.id);
  ELSEIF NOT (NEW.parent <=> OLD.parent) THEN
    IF OLD.parent = OLD.id OR NEW.parent = NEW.id
       OR EXISTS (SELECT 1 FROM ObjectAncestor WHERE ancestor = NEW.id AND object IN (OLD.parent, NEW.parent)) THEN
      CALL ObjectAncestor_rebuild(NEW.id);
    ELSE
      IF OLD.parent IS NOT NULL THEN
        DELETE FROM ObjectAncestor
         WHERE object IN (SELECT below.object FROM ObjectAncestor below WHERE below.ancestor = NEW.id)
           AND ancestor IN (SELECT above.ancestor FROM ObjectAncestor above WHERE above.object = NEW.id);
        DELETE FROM ObjectAncestor WHERE object = NEW.id;
      END IF;
      IF NEW.parent IS NOT NULL THEN
        CALL ObjectAncestor_link(NEW.id, NEW.parent);
      END IF;
    END IF;
  END IF;
END;

-- The objects below a deleted one keep it as their ancestor (a link to a missing parent)
-- and lose what was above it.
CREATE TRIGGER BaseObject_ancestorsAfterDelete AFTER DELETE ON BaseObject FOR EACH ROW
BEGIN
  IF OLD.parent IS NOT NULL THEN
    IF OLD.parent = OLD.id OR EXISTS (SELECT 1 FROM ObjectAncestor WHERE ancestor = OLD.id AND object = OLD.parent) THEN
      CALL ObjectAncestor_rebuild(OLD.id);
    ELSE
      IF EXISTS (SELECT 1 FROM ObjectAncestor WHERE ancestor = OLD.id) THEN
        DELETE FROM ObjectAncestor
         WHERE object IN (SELECT below.object FROM ObjectAncestor below WHERE below.ancestor = OLD.id)
           AND ancestor IN (SELECT above.ancestor FROM ObjectAncestor above WHERE above.object = OLD.id);
      END IF;
      DELETE FROM ObjectAncestor WHERE object = OLD.id;
    END IF;
  END IF;
END;

CREATE OR REPLACE VIEW vParents (object, ancestor) AS
  SELECT object, ancestor FROM ObjectAncestor;
