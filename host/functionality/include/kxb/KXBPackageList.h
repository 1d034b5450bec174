// KXBPackageList: a list of shared handles to const packages. Packages are immutable
// once listed, so lists may share them across threads; the list itself is a plain value.
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "kxb/KXBPackage.h"

namespace KXB {

class KXBPackageList : public std::vector<boost::shared_ptr<const KXBPackage>> {
 public:
  using std::vector<boost::shared_ptr<const KXBPackage>>::vector;
};

}  // namespace KXB
