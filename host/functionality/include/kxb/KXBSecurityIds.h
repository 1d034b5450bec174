// The security ids of a caller as the rights table (ObjectRight, read through vSecurity)
// spells them. A KXBSID holds bytes: a user is the four bytes of its uid, most significant
// first (as KXBToken::getAgentToken makes it), a group the byte 'g' and the four bytes of
// its gid. sidToSql gives the text form of the table: "uid:1000", "gid:100"; any other
// SID gets "sid:" and its bytes in hexadecimal, which no grant names.
//
// These texts are values for bound parameters, never SQL to paste: a list of them is
// handed to ASAttribute::In, which binds each one.
// Plain functions: thread-safe.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "kxb/KXBToken.h"

namespace KXB {

KXBSID userSID(uid_t uid);
KXBSID groupSID(gid_t gid);
// The rights table's text of a SID.
std::string sidToSql(const KXBSID& sid);

// The token of a client known by its socket peer's uid: its user SID and no groups; an
// empty token (no SID at all) for a request without a known client.
KXBToken clientToken(std::optional<uid_t> peerUid);
// The token's own id then each of its groups in the set's order, as sidToSql gives them;
// empty for a token without a SID (it is granted nothing).
std::vector<std::string> securityIdList(const KXBToken& token);

}  // namespace KXB
