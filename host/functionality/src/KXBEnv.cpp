/*
 * Builds environment values and defines the type name of each of the three environment classes.
 * KXGEnv and KXNEnv are made by copying a general KXBEnv.
 */
#include "kxb/KXBEnv.h"

#include "kxb/Debug.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"

namespace KXB {

const KXBEnvTypeName KXBEnv::type(std::string("hwnode"));

KXBEnv::KXBEnv(const KXBEnvTypeName& envType, const KXBEID& eid, const KXBEID& parent, const KXBEnvStatus& status,
               KXBVEnvConfig config)
    : m_type(envType), m_eid(eid), m_parent(parent), m_status(status), m_config(std::move(config)) {}

KXBEnv::~KXBEnv() = default;

}  // namespace KXB

namespace KXG {

const KXB::KXBEnvTypeName KXGEnv::type(std::string("taluvenco"));

// Inside this class type means KXGEnv::type, not the base's, so the check rejects an environment
// of another type.
KXGEnv::KXGEnv(const KXB::KXBEnv& env) : KXB::KXBEnv(env) { KXB_CHECK("KXBFunctionality", env.getType() == type); }

}  // namespace KXG

namespace KXN {

const KXB::KXBEnvTypeName KXNEnv::type(std::string("hemiradix"));

KXNEnv::KXNEnv(const KXB::KXBEnv& env) : KXB::KXBEnv(env) { KXB_CHECK("KXBFunctionality", env.getType() == type); }

}  // namespace KXN
