// The digest of everything an updater writes an environment's rows from: its type, ids,
// status, alert and configuration. An updater stores it in the Environment row it
// writes; a later refresh whose digest is the same would write the same rows, so it
// writes nothing (a refresh of an unchanged environment costs one look).
//
// 128 bits from two independent 64-bit FNV-1a hashes; a collision (two different
// environments, same digest) would skip a needed write, at odds of about 2^-128.
#pragma once

#include <vector>

#include "sqbind/Guid.h"

namespace KXB {
class KXBEnv;
class KXBRdbmsTran;

// salt: the updater's own format number; a change of what an updater writes changes it,
// so rows written by the old code are written again.
Guid refreshDigest(const KXBEnv& env, int salt);
// True when the stored Environment row of env's id carries this digest.
bool isUnchanged(const KXBRdbmsTran& tran, const Guid& id, const Guid& digest);
// isUnchanged of each id with the digest at the same place, in one look (a few hundred
// ids at most: they make one IN list).
std::vector<bool> areUnchanged(const KXBRdbmsTran& tran, const std::vector<Guid>& ids,
                               const std::vector<Guid>& digests);

}  // namespace KXB
