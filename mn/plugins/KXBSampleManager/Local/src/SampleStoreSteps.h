// Steps the sample store's operations share: naming a sample in texts, reading its kind,
// the parent every stored sample gets, writing through the mirror's environment updaters,
// and telling a template from any other object that already holds an id.
// Functions without state, on the caller's thread.
#pragma once

#include <optional>
#include <string>

#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvSample.h"

namespace KXG {
class KXGEnvConfig;
}

namespace KXB::SampleStoreSteps {

inline constexpr const char* kLogComponent = "KXBSampleManagerLocal";

// The configuration's type name; unspecified (empty) when it has none.
KXBEnvTypeName typeOf(const KXBEnvConfig& config);
// The configuration's name, or the id's text form when it has none.
std::string displayName(const KXBEnvSample& sample);
// The environment id of the physical root of the objects tree, every sample's parent.
KXBEID getPhysicalRootLink();

// insert (or update) through the updater registered for the environment's type. 0, or the
// updater's result; -1 with a text of its own when no updater is registered.
int insertEnv(const KXBEnv& env);
int updateEnv(const KXBEnv& env);

enum class StoredObject { None, Template, Other, Unreadable };
// What the objects tree holds under id: nothing, a template (type 10), another object.
StoredObject storedObject(const KXBGUID& id);

// The first setting of the configuration that the store can't hold: one the message gives
// in a form its type can't read (a number too large for it), which the rows would lose
// while the storage's file kept it. Empty when every setting reads.
std::string unstorableSetting(const KXBEnvConfig& config);
// The first of the template's texts that its column can't hold, as "The template's Name
// is longer than 255 characters": those of its environment rows, then those of its own
// rows (TemplateRowTexts); nothing when all fit.
std::optional<std::string> overlongSetting(const KXBEnvConfig& config);
// Both as a refusal: 0, or -1 with the last-error text naming the setting (and, for a text
// too long, its limit).
int refuseUnstorable(const KXBEnvConfig& config);

// The last-error text of a node's failed call: the node's own text with every credential
// masked (a node may echo the storage's credentials it was handed, in its mount or
// smbclient command line), or one of ours when it gave none (a time-out, an answer that
// could not be read), so no text of an earlier step is answered for it.
void setNodeFailure(int result, const std::string& nodeText);

// A container sample's OS names its OS template: second text the template's name, third
// its version.
void applyOsTemplate(KXG::KXGEnvConfig& config);

}  // namespace KXB::SampleStoreSteps
