// The dictionaries of the environment mirror: each gives the id of the row that holds a
// text (a virtualisation type, an OS description, a platform, a processor architecture,
// a QoS or offline-service name), adding the row when there is none yet. Dictionary rows
// are never deleted, so an id once given stays valid.
//
// Every call runs in the caller's transaction (the thread's open one) and throws
// AException on a database failure. Two transactions adding the same text at once: the
// unique key lets one insert win and the other finds its row (INSERT IGNORE, then a
// second look).
//
// Ids are remembered by the process (per database configuration of the pool), so a
// refresh of an environment whose texts are known asks the database nothing. An id is
// remembered only once it is known to be committed: found by a look in a transaction
// that the caller's object opened itself (not one it joined) and that no insert of the
// same thread's open transaction could have served, or added by a transaction that a
// KXBMirrorDictionaryScope saw commit. A rolled-back insert is never remembered. Every
// row that keeps a remembered id refers to it by a foreign key, so even so a wrong id
// could only fail a statement, never be stored; forgetMirrorIds after a database
// failure makes the next attempt look again.
// Thread-safety: every function may be called on any thread at once.
#pragma once

#include <string>

#include "kxb/KXBOptionalProperty.h"

namespace KXB {

class KXBRdbmsTran;

// Brackets one writer's transaction for the dictionaries: the ids its inserts added are
// remembered only when commit() is called after the transaction committed; otherwise
// (destruction without commit(), an exception) they are forgotten.
// REQUIRES: one per thread at a time, on the stack, around the transaction.
class KXBMirrorDictionaryScope {
 public:
  KXBMirrorDictionaryScope() noexcept;
  ~KXBMirrorDictionaryScope();
  KXBMirrorDictionaryScope(const KXBMirrorDictionaryScope&) = delete;
  KXBMirrorDictionaryScope& operator=(const KXBMirrorDictionaryScope&) = delete;

  // Call right after the transaction's commit succeeded.
  void commit();
};

int gainVtTypeId(const KXBRdbmsTran& tran, const char* typeName);
// REQUIRES: the name is lower-case (callers lower it with toLower).
int gainPlatformId(const KXBRdbmsTran& tran, const std::string& platform);
int gainCpuArchitectureId(const KXBRdbmsTran& tran, const std::string& architecture);
int gainQosNameId(const KXBRdbmsTran& tran, const std::string& name);
int gainOfflineServiceNameId(const KXBRdbmsTran& tran, const std::string& name);

// The same memory for the ids of other rows that are never deleted (the template
// catalogue's): table names the kind, key the row within it.
bool findMirrorId(const KXBRdbmsTran& tran, const char* table, const std::string& key, int& id);
// Found by a look in tran: remembered when that proves it committed (see above).
void noteMirrorIdFound(const KXBRdbmsTran& tran, const char* table, const std::string& key, int id);
// Added in tran: remembered if the scope sees the transaction commit.
void noteMirrorIdAdded(const KXBRdbmsTran& tran, const char* table, const std::string& key, int id);
// Forgets every remembered id.
void forgetMirrorIds();

// The row of an OS description's four optional texts (KXBOS order): an unspecified text
// is NULL and matches only NULL, so "given as empty" and "not given" stay two rows.
int gainOSInfoId(const KXBRdbmsTran& tran, const KXBOptionalProperty<std::string>& platform,
                 const KXBOptionalProperty<std::string>& name, const KXBOptionalProperty<std::string>& third,
                 const KXBOptionalProperty<std::string>& fourth);

}  // namespace KXB
