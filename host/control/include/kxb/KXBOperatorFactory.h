// KXBOperatorFactory<Op, ParamT, A, B, C, true>: the factory every operator's translation
// unit creates at load through newOperatorFactory:
//     KXB::KXBOpFactoryHandle factoryFoo =
//         KXB::newOperatorFactory<Foo, int, 1, 1, 1, true>("foo", 2245, 10);
// ParamT is the namespace parameter (int, or const char* pointing at a string constant
// of the plug-in). A, B, C = 1, 1, 1 gives a single accesser (one worker) and marks the
// instances single-accessed; any other triple gives a pooled accesser with those numbers
// (first workers, most workers, growth step).
//
// Thread-safety: immutable after construction.
#pragma once

#include <string>
#include <type_traits>

#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBOpFactory.h"

namespace KXB {

template <class ParamT>
struct KXBParamImp {
  using param_type = ParamT;
};

template <class Op, class ParamT, int A, int B, int C, bool Flag>
class KXBOperatorFactory : public KXBOpFactory {
  static_assert(std::is_same_v<ParamT, int> || std::is_same_v<ParamT, const char*>,
                "the namespace parameter is a number or a C string");
  static constexpr bool kSingle = A == 1 && B == 1 && C == 1;

 public:
  KXBOperatorFactory(const char* id, typename KXBParamImp<ParamT>::param_type ns, int hostInteger)
      : KXBOpFactory(id, hostInteger), m_namespace(ns) {}

  KXBOperatorHandle newOperator() override {
    boost::intrusive_ptr<Op> op(new Op());
    op->setID(getID());
    if constexpr (std::is_same_v<ParamT, int>) {
      op->setNamespace(m_namespace);
    } else {
      op->setNamespace(std::string(m_namespace ? m_namespace : ""));
    }
    if constexpr (kSingle) op->setSingleAccesser(true);
    return op;
  }

  KXBAccesserHandle newAccesser(const KXBOperatorHandle& op) override {
    boost::intrusive_ptr<KXBOpFactory> self(this);
    if constexpr (kSingle) {
      return new KXBAccesserSinglePrototype(op, std::move(self));
    } else {
      return new KXBAccesserPoolPrototype(op, std::move(self), A, B, C);
    }
  }

  typename KXBParamImp<ParamT>::param_type getNamespaceParam() const noexcept { return m_namespace; }

 private:
  typename KXBParamImp<ParamT>::param_type m_namespace;
};

template <class Op, class ParamT, int A, int B, int C, bool Flag>
KXBOpFactoryHandle newOperatorFactory(const char* id, typename KXBParamImp<ParamT>::param_type ns,
                                      int hostInteger) {
  return KXBOpFactoryHandle(new KXBOperatorFactory<Op, ParamT, A, B, C, Flag>(id, ns, hostInteger));
}

// The same with ParamT deduced from the namespace argument.
template <class Op, int A, int B, int C, bool Flag, class ParamT>
KXBOpFactoryHandle newOperatorFactory(const char* id, ParamT ns, int hostInteger) {
  using Param = std::conditional_t<std::is_integral_v<ParamT>, int, const char*>;
  return newOperatorFactory<Op, Param, A, B, C, Flag>(id, ns, hostInteger);
}

}  // namespace KXB
