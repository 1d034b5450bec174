// The parsers of the container configurations' disk image lists, by the type name each
// kind's writer marks its list with: a reader of KXG::HardDisk::List::Base gets the kind
// back from a message. Registered while the plug-in is loaded.
#include "kxb/KXBDerivedParserFactory.h"
#include "kxb/KXGHardDisk.h"

namespace {

using namespace KXG::HardDisk;

template <typename Kind>
using ListParser =
    KXB::KXBDerivedParserFactoryT<List::Base, List::Base, List::Images<Kind>, typename List::Images<Kind>::Reader>;

const ListParser<Brenix> brenixListParser(Brenix::s_COMPLEX_TYPE);
const ListParser<Loopback> loopbackListParser(Loopback::s_COMPLEX_TYPE);

}  // namespace
