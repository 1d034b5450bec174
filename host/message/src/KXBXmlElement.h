// Whether a node of a message's pugixml tree is an element (not text, a comment or the
// document). Private to the message library.
#pragma once

#include <pugixml.hpp>

namespace KXB {

inline bool isElement(const pugi::xml_node& node) { return node.type() == pugi::node_element; }

}  // namespace KXB
