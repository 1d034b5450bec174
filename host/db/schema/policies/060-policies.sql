-- Policies: a policy is a BaseObject row (type 9) with its rules; assignments tie policies
-- to objects in an order. Deleting a policy's or an object's BaseObject row removes its
-- rules and assignments (cascade).

CREATE TABLE PolicyRule (
  name   VARCHAR(255) NOT NULL,
  policy BINARY(16)   NOT NULL,
  value  TEXT         NOT NULL,
  PRIMARY KEY (policy, name),
  CONSTRAINT PolicyRule_policy FOREIGN KEY (policy) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- ordinal: the place in the object's list (NULL for assignments made with the policy
-- itself); seq breaks ties in the order the rows were written, so assignments without an
-- ordinal merge in a defined order.
CREATE TABLE PolicyAssignment (
  object  BINARY(16) NOT NULL,
  policy  BINARY(16) NOT NULL,
  flag    INT        NOT NULL DEFAULT 0,
  ordinal INT        NULL,
  seq     BIGINT     NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (seq),
  KEY PolicyAssignment_object (object, ordinal),
  KEY PolicyAssignment_policy (policy),
  CONSTRAINT PolicyAssignment_object FOREIGN KEY (object) REFERENCES BaseObject (id) ON DELETE CASCADE,
  CONSTRAINT PolicyAssignment_policy FOREIGN KEY (policy) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- The stored effective policy of an object: one row per object. Every save writes a new
-- id, so an answer to a push of an earlier version never touches a newer one.
-- syncCount: -1 the slaves have it; 0 or more pending (failed attempts so far).
CREATE TABLE EffectivePolicyAssignment (
  id        BINARY(16) NOT NULL,
  object    BINARY(16) NOT NULL,
  syncCount INT        NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  UNIQUE KEY EffectivePolicyAssignment_object (object),
  KEY EffectivePolicyAssignment_pending (syncCount),
  CONSTRAINT EffectivePolicyAssignment_object FOREIGN KEY (object) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- flag: the override flag the rule carries down the tree.
CREATE TABLE EffectivePolicyRule (
  name            VARCHAR(255) NOT NULL,
  effectivePolicy BINARY(16)   NOT NULL,
  value           TEXT         NOT NULL,
  flag            INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (effectivePolicy, name),
  CONSTRAINT EffectivePolicyRule_policy FOREIGN KEY (effectivePolicy)
    REFERENCES EffectivePolicyAssignment (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- The logical objects tree beside the BaseObject parent links: tree nodes linked to
-- objects, and every (descendant, ancestor) pair of nodes with its distance (1: a child).
CREATE TABLE ObjectsTreeLink (
  node   BIGINT     NOT NULL,
  object BINARY(16) NOT NULL,
  PRIMARY KEY (node),
  KEY ObjectsTreeLink_object (object),
  CONSTRAINT ObjectsTreeLink_object FOREIGN KEY (object) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE ObjectsTree (
  descendant BIGINT NOT NULL,
  ancestor   BIGINT NOT NULL,
  depth      INT    NOT NULL,
  PRIMARY KEY (descendant, ancestor),
  KEY ObjectsTree_ancestor (ancestor, depth),
  CONSTRAINT ObjectsTree_descendant FOREIGN KEY (descendant) REFERENCES ObjectsTreeLink (node) ON DELETE CASCADE,
  CONSTRAINT ObjectsTree_ancestor FOREIGN KEY (ancestor) REFERENCES ObjectsTreeLink (node) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
