#include "kxb/KXGPackageKXTemplateReader.h"

#include "kxb/KXBDerivedParserFactory.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXGPackageKXTemplateStd.h"

namespace KXG {

namespace {

void readOptional(const KXB::KXBMessageIterator& it, const char* name, KXB::KXBOptionalProperty<std::string>& field) {
  std::string text;
  if (it.getValue(text, name) == 0) field.set(text);
}

struct StdReader {
  int operator()(const KXB::KXBMessageIterator& it, KXGPackageKXTemplateStd& package) const {
    if (KXGPackageKXTemplateReader()(it, package) != 0) return -1;
    if (it.hasChild("standard") == 0 && it.getValueBool(package.standard, "standard") != 0) return -1;
    return 0;
  }
};

// Packages in lists: marked by type, unmarked ones read as plain container templates.
const KXB::KXBDerivedParserFactoryT<KXB::KXBPackage, KXB::KXBPackage, KXGPackageKXTemplate, KXGPackageKXTemplateReader>
    templateParser(kPackageKXTemplateType, std::string(), true);
const KXB::KXBDerivedParserFactoryT<KXB::KXBPackage, KXB::KXBPackage, KXGPackageKXTemplateStd, StdReader>
    templateStdParser(kPackageKXTemplateStdType);

}  // namespace

int KXGPackageKXTemplateReader::operator()(const KXB::KXBMessageIterator& it, KXGPackageKXTemplate& package) const {
  if (it.getValue(package.name, "name") != 0 || package.name.empty()) return -1;
  it.getValue(package.version, "version");
  it.getValue(package.third, "release");
  it.getValue(package.fourth, "fourth");
  it.getValue(package.arch, "arch");
  readOptional(it, "platform", package.os.platform);
  readOptional(it, "os_name", package.os.name);
  if (it.hasChild("os_template") == 0 && it.getValueBool(package.osTemplate, "os_template") != 0) return -1;
  package.technologies.clear();
  if (it.firstChild("technology") == 0) {
    do {
      package.technologies.push_back(it.getText());
    } while (it.nextSibling("technology") == 0);
    it.leaveElement();
  }
  return 0;
}

int writePackageKXTemplate(KXB::KXBMessageIterator& it, int id, const KXGPackageKXTemplate& package) {
  if (it.addChild(id) != 0) return -1;
  const auto* standard = dynamic_cast<const KXGPackageKXTemplateStd*>(&package);
  int rc = it.setStrTypeID("", standard ? kPackageKXTemplateStdType : kPackageKXTemplateType);
  rc |= it.putValue(package.name, "name") | it.putValue(package.version, "version") |
        it.putValue(package.third, "release") | it.putValue(package.fourth, "fourth") |
        it.putValue(package.arch, "arch") | it.putValueBool(package.osTemplate, "os_template");
  if (package.os.platform.isSpecified()) rc |= it.putValue(package.os.platform.get(), "platform");
  if (package.os.name.isSpecified()) rc |= it.putValue(package.os.name.get(), "os_name");
  if (standard) rc |= it.putValueBool(standard->standard, "standard");
  for (const std::string& technology : package.technologies) rc |= it.putValue(technology, "technology");
  it.leaveElement();
  return rc == 0 ? 0 : -1;
}

}  // namespace KXG
