#include "kxb/KXGHardDisk.h"

#include "kxb/KXBDerivedParserFactory.h"
#include "kxb/KXBMessageIterator.h"

namespace KXG::HardDisk::List {

namespace {

const std::string kItem = "Item";
const std::string kPath = "Path";

}  // namespace

template <typename T>
int Images<T>::Reader::operator()(const KXB::KXBMessageIterator& it, Images& list) const {
  std::vector<T> read;
  if (it.firstChild(kItem) == 0) {
    int rc = 0;
    do {
      T image;
      rc = it.getValue(image.path, kPath);
      if (rc == 0) read.push_back(std::move(image));
    } while (rc == 0 && it.nextSibling(kItem) == 0);
    it.leaveElement();
    if (rc != 0) return -1;
  }
  list.images = std::move(read);
  return 0;
}

template <typename T>
int Images<T>::Writer::operator()(KXB::KXBMessageIterator& it, const Images& list) const {
  for (const T& image : list.images) {
    if (it.addChild(kItem) != 0) return 1;
    const int rc = it.putValue(image.path, kPath);
    it.leaveElement();
    if (rc != 0) return 1;
  }
  return 0;
}

template class Images<Brenix>;
template class Images<Loopback>;

}  // namespace KXG::HardDisk::List

// The lists' parser registry is instantiated here too, so that every library of the process
// (the plug-in that registers the parsers, whoever reads with them) shares this one.
template class KXB::KXBDerivedParserFactory<KXG::HardDisk::List::Base, KXG::HardDisk::List::Base>;
