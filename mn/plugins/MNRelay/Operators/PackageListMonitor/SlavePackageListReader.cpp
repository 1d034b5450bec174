/*
 * Parses a node's answer into one change set and calls replaceNodeDeployments only after parse has
 * returned 0, so a list read halfway never reaches the catalogue. parse looks for the answer
 * element first, then takes the typed or the bare form by which one is there. An error code from
 * parse goes unchanged through read to its caller.
 */
#include "SlavePackageListReader.h"

#include <utility>

#include "CatalogueWrites.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderDerived.h"
#include "kxb/Log2.h"

namespace KXB::PackageListMonitor {

namespace {
constexpr int kAnswerElement = 1412;       // the answer's package list
constexpr int kPackageListElement = 1915;  // the list's form with typed items
constexpr int kPackageItemElement = 1295;
}  // namespace

int SlavePackageListReader::read(KXBMessageIterator& answer) {
  KXBPackageListModificationData change;
  if (const int rc = parse(answer, change); rc != 0) return rc;
  return replaceNodeDeployments(node_, change);
}

int SlavePackageListReader::parse(KXBMessageIterator& answer, KXBPackageListModificationData& change) const {
  if (answer.seek(kAnswerElement) != 0) {
    KXB_LOG2("MNRelay").put(1, "[%s]: KXBMessageIterator::seek failed.", "read");
    return -1;
  }
  change.action = KXBPackageListModificationData::Add;
  change.node = node_;
  // These iterator calls return 0 for success, so 0 here means that the typed list is present.
  if (answer.hasChild(kPackageListElement) == 0) {
    return answer.getObject(change.packages,
                            KXBReaderDerivedList<int, KXBPackage, KXBPackage, KXBReaderListDataT>(
                                kPackageItemElement, KXBReaderRequired, true),
                            kPackageListElement);
  }
  // Returning 0 lets read go on and replace the node's deployments with none; an error would leave
  // them untouched.
  if (answer.firstChild(kPackageItemElement) != 0) return 0;  // no items: an empty list
  do {
    if (const int rc = answer.seek(kPackageItemElement); rc != 0) {
      KXB_LOG2("MNRelay").put(1, "[%s]: KXBMessageIterator::seek failed.", "read");
      return rc;
    }
    // By its type mark, as in the typed form: an unmarked one is a container template.
    KXBPackageList::value_type package;
    const int rc = KXBReaderDerived<KXBPackage>(true)(answer, package);
    // Comes before the test of rc so that the item is left on a failed read too.
    answer.leaveElement();
    if (rc != 0) return rc;
    change.packages.push_back(std::move(package));
  } while (answer.nextSibling(kPackageItemElement) == 0);
  answer.leaveElement();
  return 0;
}

}  // namespace KXB::PackageListMonitor
