// KXBFunctionality<T>: the holder of the one kit of the process, reached through kit().
//
// Lifetime: the kit is a static of the library that defines T's m_kit (for
// KXBLibFunctionality: kxbfunctionality, a link dependency of every local library and
// plug-in). The dynamic loader initialises that library before any library that uses it
// and finalises it after them, so the kit exists before any local library's static
// initialiser runs and outlives every library that registers into it; kxbfunctionality
// itself stays loaded as long as any of them is. A local library's static initialiser
// therefore only touches kit() to make that dependency explicit; it never constructs a
// kit of its own, so two local libraries can never end up with two kits.
#pragma once

namespace KXB {

template <class T>
class KXBFunctionality {
 public:
  static T& kit() noexcept { return m_kit; }

 protected:
  KXBFunctionality() = default;

 private:
  static T m_kit;  // defined once, in the library that owns T
};

}  // namespace KXB
