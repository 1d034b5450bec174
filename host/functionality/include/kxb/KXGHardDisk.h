// KXG::HardDisk: the disk images of a container's configuration, kept in one list per
// image kind. A list is reached through List::Base and dispatched on its kind with a
// List::Visitor (the Brenix operation comes first).
//
// In messages an image is an element with a child <Path>; a list is the element given to
// its writer, holding one <Item> per image in order, marked with the namespace
// kKXGTypesNamespace and the kind's type name s_COMPLEX_TYPE. That mark is how a reader of
// List::Base (KXB::KXBReaderDerived with the registry the MNRelay plug-in fills) picks the
// kind back.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"

namespace KXG {

// The namespace URI of the container technology's shared types.
inline constexpr char kKXGTypesNamespace[] = "http://kxb.example/webservices/kxg/4.0.0/kxgtypes";

namespace HardDisk {

struct Brenix {
  static constexpr const char* s_COMPLEX_TYPE = "brenixImagesType";

  std::string path;  // the image's location
};

struct Loopback {
  static constexpr const char* s_COMPLEX_TYPE = "loopbackImagesType";

  std::string path;  // the image file
};

namespace List {

template <typename T>
class Images;

class Visitor {
 public:
  virtual ~Visitor() = default;
  virtual void visit(const Images<Brenix>& list) = 0;
  virtual void visit(const Images<Loopback>& list) = 0;
};

class Base {
 public:
  virtual ~Base() = default;
  virtual void accept(Visitor& visitor) const = 0;
};

template <typename T>
class Images : public Base {
 public:
  void accept(Visitor& visitor) const override { visitor.visit(*this); }

  // The images of the element under the cursor, replacing what the list held; 0, or -1
  // when an item has no <Path>.
  struct Reader {
    int operator()(const KXB::KXBMessageIterator& it, Images& list) const;
  };
  // Writes the images as items of the element under the cursor; 0, or 1 when an item
  // cannot be written (the items before it stay).
  struct Writer : KXB::KXBWriterBase {
    static const char* getStrNSID() noexcept { return kKXGTypesNamespace; }
    static const char* getStrTypeID() noexcept { return T::s_COMPLEX_TYPE; }
    int operator()(KXB::KXBMessageIterator& it, const Images& list) const;
  };

  std::vector<T> images;
};

// Defined for the two kinds (KXGHardDisk.cpp).
extern template class Images<Brenix>;
extern template class Images<Loopback>;

}  // namespace List

}  // namespace HardDisk
}  // namespace KXG
