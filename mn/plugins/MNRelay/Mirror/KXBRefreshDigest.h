// The digest of everything an updater writes an environment's rows from: its type, ids,
// status, alert and configuration. An updater stores it in the Environment row it
// writes; a later refresh whose digest is the same would write the same rows, so it
// writes nothing (a refresh of an unchanged environment costs one look).
//
// 128 bits from two independent 64-bit FNV-1a hashes; a collision (two different
// environments, same digest) would skip a needed write, at odds of about 2^-128.
#pragma once

#include <optional>
#include <vector>

#include "sqbind/Guid.h"

namespace KXB {
class KXBEID;
class KXBEnv;
class KXBRdbmsTran;

// salt: the updater's own format number; a change of what an updater writes changes it,
// so rows written by the old code are written again.
Guid refreshDigest(const KXBEnv& env, int salt);
// The digest env would have below parent instead of its own: equal to a stored digest
// when the environment only moved since those rows were written.
Guid refreshDigest(const KXBEnv& env, int salt, const KXBEID& parent);
// True when the stored Environment row of env's id carries this digest.
bool isUnchanged(const KXBRdbmsTran& tran, const Guid& id, const Guid& digest);
// isUnchanged of each id with the digest at the same place, in one look (a few hundred
// ids at most: they make one IN list).
std::vector<bool> areUnchanged(const KXBRdbmsTran& tran, const std::vector<Guid>& ids,
                               const std::vector<Guid>& digests);
// The digest stored with each id, at the same place; none for an id without an
// Environment row or one without a digest. One look, as areUnchanged.
std::vector<std::optional<Guid>> storedDigests(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);

}  // namespace KXB
