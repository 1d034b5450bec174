/*
 * Turns differences in cached state into events on the local bus. Environment changes become
 * status events; two package lists are reduced to their templates, compared by key and message
 * text, and told as up to three change sets. Both paths write a message first and publish it only
 * if the writing succeeded.
 */
#include "kxb/KXBReportEvents.h"

#include <map>
#include <memory>
#include <string>

#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBEventBus.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBPackageListModificationData.h"
#include "kxb/KXGPackageKXTemplateReader.h"
#include "kxb/KXGPackageKXTemplateStd.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {

void publish(const std::string& subscription, const KXBMessage& message) {
  KXBEventBus::local().publish(subscription, message);
}

// A template package: what tells it apart from another, and all it holds.
struct Known {
  KXBPackageList::value_type package;
  std::string text;  // its message form
};
using KnownTemplates = std::map<std::string, Known>;

// The "=" keeps a given value apart from a missing one: an empty string gives "=", a literal "-"
// gives "=-", and only an unspecified property gives "-".
std::string optionalText(const KXBOptionalProperty<std::string>& text) {
  return text.isSpecified() ? "=" + text.get() : "-";
}

// Maps each template's identity to its package and full text; packages of other types are skipped.
// A plain application template "web", version "1", no platform, OS name "linux", arch "x86" has
// the key parts plain, web, 1, -, =linux, x86, application. The line breaks keep neighbouring
// parts from running together.
KnownTemplates templatesOf(const KXBPackageList& list) {
  KnownTemplates known;
  for (const auto& package : list) {
    const auto* t = dynamic_cast<const KXG::KXGPackageKXTemplate*>(package.get());
    if (t == nullptr) continue;
    const bool standard = dynamic_cast<const KXG::KXGPackageKXTemplateStd*>(t) != nullptr;
    const std::string key = std::string(standard ? "std" : "plain") + '\n' + t->name + '\n' + t->version + '\n' +
                            optionalText(t->os.platform) + '\n' + optionalText(t->os.name) + '\n' + t->arch + '\n' +
                            (t->osTemplate ? "os" : "application");
    KXBMessage holder("package");
    const std::unique_ptr<KXBMessageIterator> it(holder.getIterator());
    KXG::writePackageKXTemplate(*it, 1, *t);
    // emplace keeps the first entry, so a second template with the same key in one list is
    // ignored.
    known.emplace(key, Known{package, holder.toText()});
  }
  return known;
}

void publishChangeSet(const KXBEID& node, int action, KXBPackageList packages) {
  if (packages.empty()) return;
  KXBPackageListModificationData change;
  change.action = action;
  change.node = node;
  change.packages = std::move(packages);
  KXBMessage message("events");
  if (KXBPackageListModificationData::writeMessage(message, change) == 0)
    publish(KXBPackageListModificationData::subscriptionName, message);
  else
    KXB_LOG2("kxbagent").put(3, "[%s] a change set of %s cannot be written", __func__, node.toString().c_str());
}

// At least one side must be set. A missing previous means the environment appeared, a missing
// current that it is gone; the status of the missing side stays at the event's default. Identifier
// and parent come from the current side when there is one.
void publishStatusEvent(const KXBEnvCache::EnvSP& previous, const KXBEnvCache::EnvSP& current) {
  const KXBEnvCache::EnvSP& known = current ? current : previous;
  KXBEnvStatusEvent event;
  event.eid = known->getEID();
  event.parent = known->getParentEID();
  if (previous) event.oldStatus = previous->getEnvStatus();
  if (current) event.newStatus = current->getEnvStatus();
  KXBMessage message("events");
  if (KXBEnvStatusEvent::writeMessage(message, event) == 0) publish(KXBEnvStatusEvent::subscriptionName, message);
}

}  // namespace

void publishEnvChanges(const std::vector<KXBEnvCache::Change>& changes) {
  for (const KXBEnvCache::Change& change : changes) {
    if (!change.previous && !change.current) continue;
    // A move to another parent is told as the two nodes' slaves would tell a migration:
    // gone from below the old one, then there below the new one. So an operator that
    // acts on an environment's appearance (the effective policy follows its place)
    // handles a moved one as a new one, while the mirror kept its rows in place.
    if (change.previous && change.current && change.previous->getParentEID() != change.current->getParentEID()) {
      publishStatusEvent(change.previous, nullptr);
      publishStatusEvent(nullptr, change.current);
      continue;
    }
    // Statuses are not compared, so a change that left the status alone is published too, with old
    // and new equal.
    publishStatusEvent(change.previous, change.current);
  }
}

// The version is part of the key, so going from "web" 1 to "web" 2 is a removal and an addition.
// An update needs the same key with a different text, such as a changed field outside the key.
void publishPackageListChanges(const KXBEID& node, const KXBPackageList& before, const KXBPackageList& after) {
  const KnownTemplates was = templatesOf(before);
  const KnownTemplates is = templatesOf(after);
  KXBPackageList removed, added, updated;
  for (const auto& [key, known] : was)
    if (!is.count(key)) removed.push_back(known.package);
  for (const auto& [key, known] : is) {
    const auto old = was.find(key);
    if (old == was.end())
      added.push_back(known.package);
    else if (old->second.text != known.text)
      updated.push_back(known.package);
  }
  // Removals go out first, so a subscriber applying the sets in order drops a replaced template
  // before it sees its successor. Empty sets are not published.
  publishChangeSet(node, KXBPackageListModificationData::Remove, std::move(removed));
  publishChangeSet(node, KXBPackageListModificationData::Add, std::move(added));
  publishChangeSet(node, KXBPackageListModificationData::Update, std::move(updated));
}

}  // namespace KXB
