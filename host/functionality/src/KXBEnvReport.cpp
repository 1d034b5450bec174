#include "kxb/KXBEnvReport.h"

#include <charconv>
#include <memory>
#include <sstream>

#include <pugixml.hpp>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderDerived.h"
#include "kxb/KXGPackageKXTemplateReader.h"

namespace KXB {

namespace {

constexpr int kPackageItemElement = 1295;
constexpr const char* kPackageItemName = "_1295";  // the same element in the report's text

// A child element of the report as a message of its own (the report's tree is pugixml's).
int childMessage(const pugi::xml_node& child, KXBMessage& message) {
  std::ostringstream text;
  child.print(text, "", pugi::format_raw);
  return message.fromText(text.str());
}

bool readInt(const pugi::xml_node& parent, const char* name, int& value) {
  const std::string text = parent.child(name).text().as_string();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The environment element; why says what is wrong when it returns -1.
int readEnvironment(const pugi::xml_node& node, KXBEnv& env, std::string& why) {
  // What the environment is, is also its configuration's type: one who reads only the
  // configuration (the sample manager making or matching templates) must see the same.
  const std::string typeText = node.child("type").text().as_string();
  if (typeText.empty() || typeText.size() > 15) {
    why = "<type> is missing or longer than 15 characters";
    return -1;
  }
  KXBEID eid, parent;
  if (!eid.fromString(node.child("eid").text().as_string()) || !eid.isValid()) {
    why = "<eid> is missing or not an identifier";
    return -1;
  }
  if (node.child("parent") && !parent.fromString(node.child("parent").text().as_string())) {
    why = "<parent> is not an identifier";
    return -1;
  }
  KXBEnvStatus status;
  if (!readInt(node, "status", status.state)) {
    why = "<status> is missing or not a whole number";
    return -1;
  }
  int alert = 0;
  if ((node.child("status_detail") && !readInt(node, "status_detail", status.detail)) ||
      (node.child("alert") && !readInt(node, "alert", alert))) {
    why = "<status_detail> or <alert> is not a whole number";
    return -1;
  }
  auto config = std::make_unique<KXBMessage>("configuration");
  // The configuration becomes a message of its own: the environment keeps only it.
  if (const pugi::xml_node own = node.child("configuration"); own && childMessage(own, *config) != 0) {
    why = "<configuration> cannot be read";
    return -1;
  }
  KXBVEnvConfig configuration(std::move(config));
  KXBEnvTypeName configType;
  if (configuration.getType(configType) == 0) {
    if (std::string(configType.c_str()) != typeText) {
      why = "<configuration> has <Type> " + std::string(configType.c_str()) + ", the environment is a " + typeText;
      return -1;
    }
  } else if (configuration.setType(KXBEnvTypeName(typeText)) != 0) {
    why = "<type> cannot be set in <configuration>";
    return -1;
  }
  env = KXBEnv(KXBEnvTypeName(typeText), eid, parent, status, std::move(configuration));
  env.setMaxAlertType(alert);
  return 0;
}

// The <packages> element: package items 1295 as nodes list them (by type mark). An item
// that does not read is left out of the list, and skipped names it: one bad value must not
// cost the node its other packages, nor the report its other environments.
void readPackages(const pugi::xml_node& packages, KXBPackageList& list, std::vector<std::string>& skipped) {
  KXBPackageList read;
  int position = 0;
  for (const pugi::xml_node item : packages.children(kPackageItemName)) {
    ++position;
    KXBMessage message;
    KXBPackageList::value_type package;
    if (childMessage(item, message) == 0) {
      const std::unique_ptr<KXBMessageIterator> it(message.getIterator());
      if (KXBReaderDerived<KXBPackage>(true)(*it, package) == 0) {
        read.push_back(std::move(package));
        continue;
      }
    }
    const std::string name = item.child("name").text().as_string();
    skipped.push_back("package " + std::to_string(position) + " of <packages> (" +
                      (name.empty() ? std::string("without <name>") : name) + ")");
  }
  list = std::move(read);
}

}  // namespace

int KXBEnvReport::parse(std::string_view text, std::vector<KXBEnv>& envs, std::string& error) {
  PackageLists packages;
  return parse(text, envs, packages, error);
}

int KXBEnvReport::parse(std::string_view text, std::vector<KXBEnv>& envs, PackageLists& packages,
                        std::string& error) {
  std::vector<std::string> skipped;
  return parse(text, envs, packages, skipped, error);
}

int KXBEnvReport::parse(std::string_view text, std::vector<KXBEnv>& envs, PackageLists& packages,
                        std::vector<std::string>& skipped, std::string& error, const OnRead& onRead) {
  // The messages' reader first: it refuses what is not well-formed XML and says why. Its
  // tree of the whole report goes before the second one is built.
  if (KXBMessage report; report.fromText(text) != 0) {
    error = "the report is not well-formed XML";
    return -1;
  }
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8) ||
      std::string(document.document_element().name()) != "environments") {
    error = "the report's root is not <environments>";
    return -1;
  }
  std::vector<KXBEnv> read;
  PackageLists readPackageLists;
  std::vector<std::string> skippedPackages;
  int position = 0;
  for (const pugi::xml_node node : document.document_element().children("environment")) {
    ++position;
    KXBEnv env;
    KXBPackageList list;
    std::string why;
    const pugi::xml_node packageList = node.child("packages");
    if (readEnvironment(node, env, why) != 0) {
      error = "environment " + std::to_string(position) + ": " + why;
      return -1;
    }
    if (packageList) {
      std::vector<std::string> unread;
      readPackages(packageList, list, unread);
      for (const std::string& package : unread)
        skippedPackages.push_back("environment " + env.getEID().toString() + ": " + package);
      readPackageLists.emplace(env.getEID(), std::move(list));
    }
    if (onRead) onRead(env);
    read.push_back(std::move(env));
  }
  envs = std::move(read);
  packages = std::move(readPackageLists);
  skipped = std::move(skippedPackages);
  return 0;
}

std::string KXBEnvReport::format(const std::vector<KXBEnv>& envs, const PackageLists& packages) {
  KXBMessage report("environments");
  const std::unique_ptr<KXBMessageIterator> it(report.getIterator());
  for (const KXBEnv& env : envs) {
    it->addChild(std::string("environment"));
    it->putValue(env.getType().c_str(), "type");
    it->putValue(env.getEID().toString(), "eid");
    if (env.getParentEID().isValid()) it->putValue(env.getParentEID().toString(), "parent");
    it->putValueInt(env.getEnvStatus().state, "status");
    if (env.getEnvStatus().detail != 0) it->putValueInt(env.getEnvStatus().detail, "status_detail");
    if (env.getMaxAlertType() != 0) it->putValueInt(env.getMaxAlertType(), "alert");
    if (const auto list = packages.find(env.getEID()); list != packages.end()) {
      it->addChild(std::string("packages"));
      for (const auto& package : list->second)
        if (const auto* containerTemplate = dynamic_cast<const KXG::KXGPackageKXTemplate*>(package.get()))
          KXG::writePackageKXTemplate(*it, kPackageItemElement, *containerTemplate);
      it->leaveElement();
    }
    it->leaveElement();
  }
  std::string text = report.toText(KXBMessage::TextIndent);
  // The configurations go in as their own text: the report's tree cannot adopt another's.
  std::string::size_type at = 0;
  for (const KXBEnv& env : envs) {
    at = text.find("</environment>", at);
    if (at == std::string::npos) break;
    const KXBMessage* config = env.getConfig().getMessage();
    std::string own;
    if (config != nullptr) {
      const std::unique_ptr<KXBMessage> renamed(config->copy());
      renamed->setRootName("configuration");
      own = renamed->toText();
    }
    text.insert(at, own);
    at += own.size() + 1;
  }
  return text;
}

}  // namespace KXB
