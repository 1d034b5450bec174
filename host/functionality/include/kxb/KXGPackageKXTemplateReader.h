// The message form of a container template package (KXG::KXGPackageKXTemplate), as nodes
// send it in package lists. The element's children, by name:
//   name, version, release, fourth, fifth, arch, platform, os_name: texts (absent: empty,
//   the OS texts unspecified); os_template, second_flag, third_flag, standard: booleans
//   (absent: false); technology: repeated, one per technology.
// In a list of packages the element's type mark picks the class: "kx_template" (also when
// unmarked) or "kx_template_std" (KXGPackageKXTemplateStd, with "standard"). A package
// marked with any other type is no container template: it reads as a plain KXB::KXBPackage
// (name and version only).
// Reader reads the element it stands on (0, or -1 without a name); write adds one as a
// child with the given id (what scripted nodes and tests send).
#pragma once

#include "kxb/KXGPackageKXTemplate.h"

namespace KXB {
class KXBMessageIterator;
}

namespace KXG {

struct KXGPackageKXTemplateReader {
  int operator()(const KXB::KXBMessageIterator& it, KXGPackageKXTemplate& package) const;
};

inline constexpr const char* kPackageKXTemplateType = "kx_template";
inline constexpr const char* kPackageKXTemplateStdType = "kx_template_std";

int writePackageKXTemplate(KXB::KXBMessageIterator& it, int id, const KXGPackageKXTemplate& package);

}  // namespace KXG
