// KXG::HardDisk: the disk images of a container's configuration, kept in one list per
// image kind. A list is reached through List::Base and dispatched on its kind with a
// List::Visitor (the Brenix operation comes first).
#pragma once

#include <string>
#include <vector>

namespace KXG::HardDisk {

struct Brenix {
  std::string path;  // the image's location
};

struct Loopback {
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

  std::vector<T> images;
};

}  // namespace List

}  // namespace KXG::HardDisk
