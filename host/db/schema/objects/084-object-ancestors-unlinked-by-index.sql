-- A move or delete takes the ancestor rows of the moved subtree off through the indexes:
-- the rows below the object are a range of the primary key, those above it a range of
-- the index on object, and each stale row is found by its primary key. The single-table
-- DELETE with two IN subqueries that did this materialised them and read the whole table
-- for every row moved, so a report that moved thousands of containers took minutes and
-- held every other change of the environment back meanwhile. A leaf, what a container
-- is, has nothing below it: it loses its own rows only.

-- Takes node, with whatever lies below it, off what is above node, on no cycle: node
-- loses all its rows, and each object below node loses node's ancestors (it keeps node).
CREATE PROCEDURE ObjectAncestor_unlink(node BINARY(16))
BEGIN
  IF EXISTS (SELECT 1 FROM ObjectAncestor WHERE ancestor = node) THEN
    DELETE stale
      FROM ObjectAncestor below
      JOIN ObjectAncestor above ON above.object = node
      JOIN ObjectAncestor stale ON stale.ancestor = above.ancestor AND stale.object = below.object
     WHERE below.ancestor = node;
  END IF;
  DELETE FROM ObjectAncestor WHERE object = node;
END;

DROP TRIGGER BaseObject_ancestorsAfterUpdate;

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
        CALL ObjectAncestor_unlink(NEW.id);
      END IF;
      IF NEW.parent IS NOT NULL THEN
        CALL ObjectAncestor_link(NEW.id, NEW.parent);
      END IF;
    END IF;
  END IF;
END;

DROP TRIGGER BaseObject_ancestorsAfterDelete;

-- The objects below a deleted one keep it as their ancestor (a link to a missing parent)
-- and lose what was above it.
CREATE TRIGGER BaseObject_ancestorsAfterDelete AFTER DELETE ON BaseObject FOR EACH ROW
BEGIN
  IF OLD.parent IS NOT NULL THEN
    IF OLD.parent = OLD.id OR EXISTS (SELECT 1 FROM ObjectAncestor WHERE ancestor = OLD.id AND object = OLD.parent) THEN
      CALL ObjectAncestor_rebuild(OLD.id);
    ELSE
      CALL ObjectAncestor_unlink(OLD.id);
    END IF;
  END IF;
END;
