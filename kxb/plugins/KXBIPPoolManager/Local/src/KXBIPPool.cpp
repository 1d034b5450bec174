/*
 * Translates a pool between its object and message forms, leaving the network settings to
 * readFields and writeFields. Ranges, bindings and the disabled flag are optional properties:
 * whether their element is present carries whether they are specified, which is how setIPPool
 * tells "keep what is stored" from "replace it".
 */
#include "kxb/KXBIPPool.h"

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

namespace {

// Reads the items of a container child into an optional field: present = specified.
template <class Container, class ItemReader>
int readContainer(const KXBMessageIterator& it, int containerId, int itemId, const ItemReader& itemReader,
                  KXBOptionalProperty<Container>& field) {
  if (it.hasChild(containerId) != 0) return 0;
  if (it.seek(containerId) != 0) return -1;
  Container items;
  int result;
  // KXBGUIDList is a set and needs the set reader; the other containers keep their items in
  // message order.
  if constexpr (std::is_same_v<Container, KXBGUIDList>)
    result = it.getObject(items, KXBReaderSet(itemReader, itemId, KXBReaderOptional));
  else
    result = it.getObject(items, KXBReaderList(itemReader, itemId, KXBReaderOptional));
  // Step back out before looking at the result: the caller goes on reading siblings with the same
  // iterator, on success and on failure.
  it.leaveElement();
  if (result != 0) return -1;
  field = std::move(items);
  return 0;
}

// A container that is specified but empty still writes its element, so that empty bindings arrive
// as "remove them all" and not as "unchanged".
template <class Container, class ItemWriter>
int writeContainer(KXBMessageIterator& it, int containerId, int itemId, const ItemWriter& itemWriter,
                   const KXBOptionalProperty<Container>& field) {
  if (!field.isSpecified()) return 0;
  if (it.addChild(containerId) != 0) return -1;
  const int result = it.putObject(field.get(), KXBWriterList(itemWriter, itemId));
  it.leaveElement();
  return result;
}

}  // namespace

int KXBIPPool::Reader::operator()(const KXBMessageIterator& it, KXBIPPool& pool) const {
  KXBIPPool read;
  if (it.hasChild(kIdElement) == 0 && it.getObj(read.id, kIdElement) != 0) return -1;
  if (it.hasChild(kNameElement) == 0 && it.getValue(read.name, kNameElement) != 0) return -1;
  if (it.hasChild(kDescriptionElement) == 0 && it.getValue(read.description, kDescriptionElement) != 0) return -1;
  if (read.readFields(it) != 0) return -1;
  if (readContainer(it, kRangesElement, kRangeElement, KXBIPRange::Reader(), read.ranges) != 0) return -1;
  if (readContainer(it, kBindingsElement, kObjectElement, KXBGUID::Reader(), read.bindings) != 0) return -1;
  if (it.hasChild(kDisabledElement) == 0) {
    // Assigning the parsed value marks the field specified even when it is false, and so lets
    // setIPPool enable a disabled pool again.
    bool disabled = false;
    if (it.getValueBool(disabled, kDisabledElement) != 0) return -1;
    read.disabled = disabled;
  }
  pool = std::move(read);
  return 0;
}

int KXBIPPool::Writer::operator()(KXBMessageIterator& it, const KXBIPPool& pool) const {
  int failed = it.putObj(pool.id, kIdElement);
  failed |= it.putValue(pool.name, kNameElement);
  failed |= it.putValue(pool.description, kDescriptionElement);
  // Failures are gathered with |=, so the remaining elements are still written after one fails;
  // the caller gets a single -1.
  failed |= pool.writeFields(it);
  failed |= writeContainer(it, kRangesElement, kRangeElement, KXBIPRange::Writer(), pool.ranges);
  failed |= writeContainer(it, kBindingsElement, kObjectElement, KXBGUID::Writer(), pool.bindings);
  if (pool.disabled.isSpecified()) failed |= it.putValueBool(pool.disabled.get(), kDisabledElement);
  return failed != 0 ? -1 : 0;
}

bool operator==(const KXBIPPool& a, const KXBIPPool& b) {
  // The cast selects the base class comparison; without it this operator would call itself
  // forever. Specified states are compared as well, so unspecified ranges differ from specified
  // empty ones.
  return static_cast<const KXBIPPoolBaseData&>(a) == b && a.id == b.id && a.name == b.name &&
         a.description == b.description && a.ranges.isSpecified() == b.ranges.isSpecified() &&
         a.ranges.get() == b.ranges.get() && a.bindings.isSpecified() == b.bindings.isSpecified() &&
         a.bindings.get() == b.bindings.get() && a.disabled.isSpecified() == b.disabled.isSpecified() &&
         a.disabled.get() == b.disabled.get();
}

}  // namespace KXB
