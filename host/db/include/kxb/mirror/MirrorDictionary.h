// The dictionaries of the environment mirror: each gives the id of the row that holds a
// text (a virtualisation type, an OS description, a platform, a processor architecture,
// a QoS or offline-service name), adding the row when there is none yet. Dictionary rows
// are never deleted, so an id once given stays valid.
//
// Every call runs in the caller's transaction (the thread's open one) and throws
// AException on a database failure. Two transactions adding the same text at once: the
// unique key lets one insert win and the other finds its row (INSERT IGNORE, then a
// second look).
#pragma once

#include <string>

#include "kxb/KXBOptionalProperty.h"

namespace KXB {

class KXBRdbmsTran;

int gainVtTypeId(const KXBRdbmsTran& tran, const char* typeName);
// REQUIRES: the name is lower-case (callers lower it with toLower).
int gainPlatformId(const KXBRdbmsTran& tran, const std::string& platform);
int gainCpuArchitectureId(const KXBRdbmsTran& tran, const std::string& architecture);
int gainQosNameId(const KXBRdbmsTran& tran, const std::string& name);
int gainOfflineServiceNameId(const KXBRdbmsTran& tran, const std::string& name);

// The row of an OS description's four optional texts (KXBOS order): an unspecified text
// is NULL and matches only NULL, so "given as empty" and "not given" stay two rows.
int gainOSInfoId(const KXBRdbmsTran& tran, const KXBOptionalProperty<std::string>& platform,
                 const KXBOptionalProperty<std::string>& name, const KXBOptionalProperty<std::string>& third,
                 const KXBOptionalProperty<std::string>& fourth);

}  // namespace KXB
