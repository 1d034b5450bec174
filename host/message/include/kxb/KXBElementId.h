// KXBElementId<Key>: the element id type a maker deduces from the key it is given: a name
// (std::string, a string literal, a const char*) gives std::string, anything else (an int
// constant of the message dictionary, an unscoped enumerator) gives int.
#pragma once

#include <string>
#include <type_traits>

namespace KXB {

template <class Key>
using KXBElementId = std::conditional_t<std::is_convertible_v<const Key&, std::string>, std::string, int>;

}  // namespace KXB
