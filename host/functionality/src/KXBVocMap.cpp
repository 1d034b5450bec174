/*
 * Checks a vocabulary message once when it is loaded and then hands out iterators over its
 * parameters. fromText parses and passes on to fromMessage, which refuses entries without an id
 * and repeated categories, so readCategory can stop at its first match. Map and iterators share
 * ownership of the message, so an iterator may outlive the map it came from. An iterator walks all
 * parameters under one parent or, given an id, just those with that id.
 */
#include "kxb/KXBVocMap.h"

#include <set>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessage.h"

namespace KXB {

namespace {

const char* const kCategory = "category";
const char* const kParameter = "parameter";

// Every parameter below the cursor has an id. 0, else -1 with the last-error text.
int checkParameters(const KXBMessageIterator& parent, const std::string& where) {
  // Works on a copy of the cursor, so the caller's place in its own walk over the categories is
  // kept.
  KXBMessageIterator at(parent);
  for (int more = at.firstChild(kParameter); more == 0; more = at.nextSibling(kParameter)) {
    std::string id;
    if (at.getAttribute("id", id) != 0 || id.empty()) {
      setErrorMessage("vocabulary: a parameter without id %s", where.c_str());
      return -1;
    }
  }
  return 0;
}

}  // namespace

std::shared_ptr<const KXBVocMap> KXBVocMap::fromText(const std::string& text) {
  auto message = std::make_shared<KXBMessage>();
  if (message->fromText(text) != 0) {
    const std::string why = getErrorMessage();
    setErrorMessage("vocabulary: %s", why.c_str());
    return nullptr;
  }
  return fromMessage(std::move(message));
}

// Only category ids must be unique; parameter ids may repeat. Each refusal sets the last-error
// text and returns null.
std::shared_ptr<const KXBVocMap> KXBVocMap::fromMessage(std::shared_ptr<const KXBMessage> message) {
  if (!message) {
    setErrorMessage("vocabulary: no message");
    return nullptr;
  }
  // The iterator only reads; it needs the non-const message for its constructor alone.
  const KXBMessageIterator root(const_cast<KXBMessage&>(*message));
  if (checkParameters(root, "at the top") != 0) return nullptr;
  std::set<std::string> categories;
  KXBMessageIterator at(root);
  for (int more = at.firstChild(kCategory); more == 0; more = at.nextSibling(kCategory)) {
    std::string id;
    if (at.getAttribute("id", id) != 0 || id.empty()) {
      setErrorMessage("vocabulary: a category without id");
      return nullptr;
    }
    if (!categories.insert(id).second) {
      setErrorMessage("vocabulary: category \"%s\" is given twice", id.c_str());
      return nullptr;
    }
    if (checkParameters(at, "in category \"" + id + "\"") != 0) return nullptr;
  }
  return std::shared_ptr<const KXBVocMap>(new KXBVocMap(std::move(message)));
}

// A category without parameters still gives an iterator, one that has no position; null means
// there is no such category.
std::unique_ptr<KXBVocIterator> KXBVocMap::readCategory(const std::string& category) const {
  KXBMessageIterator at(const_cast<KXBMessage&>(*message_));
  for (int more = at.firstChild(kCategory); more == 0; more = at.nextSibling(kCategory)) {
    std::string id;
    if (at.getAttribute("id", id) == 0 && id == category)
      return std::make_unique<KXBVocIterator>(message_, at, std::string());
  }
  return nullptr;
}

std::unique_ptr<KXBVocIterator> KXBVocMap::readParameter(const std::string& parameter) const {
  // An empty onlyID_ means "no filter", so an empty name would match every parameter instead of
  // none.
  if (parameter.empty()) return nullptr;
  const KXBMessageIterator root(const_cast<KXBMessage&>(*message_));
  auto entries = std::make_unique<KXBVocIterator>(message_, root, parameter);
  // The constructor cannot report whether it found a match, so the search is repeated here for its
  // result.
  if (entries->firstParameter() != 0) return nullptr;
  return entries;
}

KXBVocIterator::KXBVocIterator(std::shared_ptr<const KXBMessage> message, const KXBMessageIterator& parent,
                               std::string onlyID)
    : message_(std::move(message)), parent_(parent), cursor_(parent), onlyID_(std::move(onlyID)) {
  firstParameter();
}

// Moves at forward, starting with the parameter it stands on, to one with the wanted id. With ids
// a, b, a and onlyID_ "a", the first step stops at the first a and the next one passes b to reach
// the last.
int KXBVocIterator::settle(KXBMessageIterator& at) const {
  if (onlyID_.empty()) return 0;
  for (;;) {
    std::string id;
    if (at.getAttribute("id", id) == 0 && id == onlyID_) return 0;
    if (at.nextSibling(kParameter) != 0) return -1;
  }
}

int KXBVocIterator::firstParameter() {
  KXBMessageIterator at(parent_);
  if (at.firstChild(kParameter) != 0 || settle(at) != 0) return -1;
  cursor_ = at;
  positioned_ = true;
  return 0;
}

int KXBVocIterator::nextParameter() {
  if (!positioned_) return -1;
  // Steps on a copy and stores it only on success, so at the end cursor_ stays on the last
  // matching parameter.
  KXBMessageIterator at(cursor_);
  if (at.nextSibling(kParameter) != 0 || settle(at) != 0) return -1;
  cursor_ = at;
  return 0;
}

int KXBVocIterator::getID(std::string& id) const {
  // Until a parameter is found cursor_ is still the parent, whose id must not pass for a
  // parameter's.
  if (!positioned_) return -1;
  return cursor_.getAttribute("id", id);
}

}  // namespace KXB
