/*
 * Keeps a node's settings as name and value rows in the HNsettings table, while the lookup calls
 * answer 0 and leave the caller's list alone. Reading and writing both key the rows by
 * guidToRDBMSGuid(node) and open a KXBRdbmsTran for the call. An AException goes to onRdbmsError
 * and becomes the result -1.
 */
#include "kxb/KXBManagementNodeLocal.h"

#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mnrelay/HNsettings.h"
#include "sqbind/ASCursor.h"

namespace KXB {

KXBManagementNodeLocal::KXBManagementNodeLocal(const KXBAccessProviderSP& accessProvider, int parameter)
    : KXBRequestModificatorLocal<KXBManagementNode>(accessProvider), parameter_(parameter) {}

KXBManagementNodeLocal::~KXBManagementNodeLocal() = default;

int KXBManagementNodeLocal::hnLookup(std::list<KXBHNLookupInfoType>* result) { return hnLookupImpl(result); }

int KXBManagementNodeLocal::hnLookupImpl(std::list<KXBHNLookupInfoType>*) { return 0; }

// Stored rows are laid over the caller's map: a stored name replaces the entry of that name, other
// entries stay, and a node without rows gives 0 with the map unchanged.
int KXBManagementNodeLocal::getHnSettings(const KXBEID& node, std::map<std::string, std::string>* settings) {
  try {
    KXBRdbmsTran tran;
    HNsettings row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.node), row.Attr(row.name), row.Attr(row.value)})
        .Where(row.Attr(row.node) == guidToRDBMSGuid(node));
    while (cursor.Fetch()) (*settings)[row.name.Get()] = row.value.Get();
    return 0;
  } catch (const AException& e) {
    onRdbmsError(e);
    return -1;
  }
}

int KXBManagementNodeLocal::setHnSettings(const KXBEID& node, const std::map<std::string, std::string>& settings) {
  // One upsert per pair: a select followed by an insert would let two concurrent
  // callers both miss the row and store the name twice.
  try {
    KXBRdbmsTran tran;
    HNsettings row;
    row.node = guidToRDBMSGuid(node);
    for (const auto& [name, value] : settings) {
      row.name = name;
      row.value = value;
      tran->Execute("INSERT INTO HNsettings (node, name, value) VALUES (?, ?, ?) "
                    "ON DUPLICATE KEY UPDATE value = VALUES(value)",
                    {row.node, row.name, row.value});
    }
    // Reached only once every pair has gone in: if the third of four throws, this is skipped and
    // the first two are not kept.
    tran.commit();
    return 0;
  } catch (const AException& e) {
    onRdbmsError(e);
    return -1;
  }
}

}  // namespace KXB
