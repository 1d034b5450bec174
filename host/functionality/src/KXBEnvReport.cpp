#include "kxb/KXBEnvReport.h"

#include <charconv>
#include <memory>
#include <sstream>

#include <pugixml.hpp>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

namespace {

bool readInt(const pugi::xml_node& parent, const char* name, int& value) {
  const std::string text = parent.child(name).text().as_string();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The environment element; why says what is wrong when it returns -1.
int readEnvironment(const pugi::xml_node& node, KXBEnv& env, std::string& why) {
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
  if (const pugi::xml_node own = node.child("configuration")) {
    // The configuration becomes a message of its own: the environment keeps only it.
    std::ostringstream text;
    own.print(text, "", pugi::format_raw);
    if (config->fromText(text.str()) != 0) {
      why = "<configuration> cannot be read";
      return -1;
    }
  }
  env = KXBEnv(KXBEnvTypeName(typeText), eid, parent, status, KXBVEnvConfig(std::move(config)));
  env.setMaxAlertType(alert);
  return 0;
}

}  // namespace

int KXBEnvReport::parse(std::string_view text, std::vector<KXBEnv>& envs, std::string& error) {
  // The messages' reader first: it refuses what is not well-formed XML and says why.
  KXBMessage report;
  if (report.fromText(text) != 0) {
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
  int position = 0;
  for (const pugi::xml_node node : document.document_element().children("environment")) {
    ++position;
    KXBEnv env;
    std::string why;
    if (readEnvironment(node, env, why) != 0) {
      error = "environment " + std::to_string(position) + ": " + why;
      return -1;
    }
    read.push_back(std::move(env));
  }
  envs = std::move(read);
  return 0;
}

std::string KXBEnvReport::format(const std::vector<KXBEnv>& envs) {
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
