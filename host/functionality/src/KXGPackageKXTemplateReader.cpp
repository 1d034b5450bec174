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

// The fields every package has; what else a foreign package holds is not ours to read.
struct PlainPackageReader {
  int operator()(const KXB::KXBMessageIterator& it, KXB::KXBPackage& package) const {
    it.getValue(package.name, "name");
    it.getValue(package.version, "version");
    return 0;
  }
};

using TemplateParser =
    KXB::KXBDerivedParserFactoryT<KXB::KXBPackage, KXB::KXBPackage, KXGPackageKXTemplate, KXGPackageKXTemplateReader>;
using PlainParser =
    KXB::KXBDerivedParserFactoryT<KXB::KXBPackage, KXB::KXBPackage, KXB::KXBPackage, PlainPackageReader>;

// The registry's default, for packages whose type no parser names. Unmarked ones are what
// nodes send for container templates; one marked with another type (an rpm package, ...)
// is some other kind of package and must stay one: taken for a template it would add a
// template of its name to the catalogue. It is kept as a plain package, which the
// catalogue skips.
class UnnamedTypeParser : public KXB::KXBDerivedParserFactory<KXB::KXBPackage, KXB::KXBPackage> {
 public:
  UnnamedTypeParser() : KXB::KXBDerivedParserFactory<KXB::KXBPackage, KXB::KXBPackage>(std::string(), std::string(), true) {}

  int parse(const KXB::KXBMessageIterator& it, KXB::KXBPackage*& out) const override {
    if (it.getTypeName().empty()) return template_.parse(it, out);
    return plain_.parse(it, out);
  }
  KXB::KXBPackage* create() const override { return template_.create(); }
  const std::string& getTypeName() const override { return template_.getTypeName(); }

 private:
  // Unregistered: only this parser reaches them.
  const TemplateParser template_{std::string()};
  const PlainParser plain_{std::string()};
};

// Packages in lists, by their type mark.
const TemplateParser templateParser(kPackageKXTemplateType);
const KXB::KXBDerivedParserFactoryT<KXB::KXBPackage, KXB::KXBPackage, KXGPackageKXTemplateStd, StdReader>
    templateStdParser(kPackageKXTemplateStdType);
const UnnamedTypeParser unnamedTypeParser;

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
  if (it.hasChild("second_flag") == 0 && it.getValueBool(package.secondFlag, "second_flag") != 0) return -1;
  if (it.hasChild("third_flag") == 0 && it.getValueBool(package.thirdFlag, "third_flag") != 0) return -1;
  it.getValue(package.fifthText, "fifth");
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
        it.putValue(package.arch, "arch") | it.putValueBool(package.osTemplate, "os_template") |
        it.putValueBool(package.secondFlag, "second_flag") | it.putValueBool(package.thirdFlag, "third_flag") |
        it.putValue(package.fifthText, "fifth");
  if (package.os.platform.isSpecified()) rc |= it.putValue(package.os.platform.get(), "platform");
  if (package.os.name.isSpecified()) rc |= it.putValue(package.os.name.get(), "os_name");
  if (standard) rc |= it.putValueBool(standard->standard, "standard");
  for (const std::string& technology : package.technologies) rc |= it.putValue(technology, "technology");
  it.leaveElement();
  return rc == 0 ? 0 : -1;
}

}  // namespace KXG
