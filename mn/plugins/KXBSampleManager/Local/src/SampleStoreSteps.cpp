/*
 * Checks a template's configuration before it is stored, hands environments to the updater of
 * their type, and tells what kind of object holds an id. refuseUnstorable is the combined check:
 * it asks unstorableSetting first and overlongSetting second, and turns the first finding into the
 * error text and -1. insertEnv and updateEnv differ only in the flag they give callUpdater.
 * Database exceptions caught here go to onRdbmsError and come back as a failure value.
 */
#include "SampleStoreSteps.h"

#include "LibraryTemplateStorage.h"
#include "TemplateRowTexts.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBColumnLimits.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/OSInfo.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB::SampleStoreSteps {
namespace {

constexpr int kTemplateObjectType = 10;

int callUpdater(const KXBEnv& env, bool insert) {
  // The -2 is the fallback for a type without an updater. It becomes -1 with an error text below,
  // while any other result passes through unchanged, so an updater must not use -2 for a failure
  // of its own.
  const int rc = KXBEnvFactory::getInstance()->callEnvUpdater(
      env.getType(),
      [&](const KXBEnvUpdater& updater) { return insert ? updater.insert(env) : updater.update(env); }, -2);
  if (rc != -2) return rc;
  setErrorMessage("No environment updater is registered for \"%s\"", env.getType().c_str());
  return -1;
}

}  // namespace

// Rewraps the configuration as its concrete type so that the type's own unreadableSetting answers;
// any other type gets the general check of KXBVEnvConfig. An empty result means no such setting
// was found.
std::string unstorableSetting(const KXBEnvConfig& config) {
  const KXBEnvTypeName type = typeOf(config);
  if (type == KXN::KXNEnv::type) return KXN::KXNEnvConfig(KXBVEnvConfig(config)).unreadableSetting();
  if (type == KXG::KXGEnv::type) return KXG::KXGEnvConfig(KXBVEnvConfig(config)).unreadableSetting();
  return KXBVEnvConfig(config).unreadableSetting();
}

std::optional<std::string> overlongSetting(const KXBEnvConfig& config) {
  using Text = KXBOptionalProperty<std::string>;
  const auto given = [](const Text& text) { return text.isSpecified() ? std::string_view(text.get()) : ""; };
  Text name, description, hostname, architecture;
  config.getName(name);
  config.getDescription(description);
  config.getHostname(hostname);
  config.getArchitecture(architecture);
  KXBOS os;
  // A failed read may have left os partly filled, so it is reset and its texts are checked as
  // defaults.
  if (config.getOS(os) != 0) os = KXBOS();
  // These records are neither loaded nor stored; they only supply the column attributes the texts
  // are measured against.
  Environment environment;
  BaseObject object;
  OSInfo system;
  // Name goes to both rows of the template; the tighter column speaks.
  if (auto overflow = firstOverflow({{"The template's Name", environment.Attr(environment.name), given(name)},
                        {"The template's Name", object.Attr(object.name), given(name)},
                        {"The template's Description", object.Attr(object.description), given(description)},
                        {"The template's Hostname", environment.Attr(environment.hostName), given(hostname)},
                        {"The template's Architecture", environment.Attr(environment.architecture),
                         given(architecture)},
                        {"The template's OS Platform", system.Attr(system.platform), given(os.platform)},
                        {"The template's OS Name", system.Attr(system.name), given(os.name)},
                        {"The template's OS Third", system.Attr(system.third), given(os.third)},
                        {"The template's OS Fourth", system.Attr(system.fourth), given(os.fourth)}}))
    return overflow;
  return TemplateRowTexts::firstOverlong(config);
}

int refuseUnstorable(const KXBEnvConfig& config) {
  if (const std::string setting = unstorableSetting(config); !setting.empty()) {
    setErrorMessage("The template's %s holds a value that can't be stored", setting.c_str());
    return -1;
  }
  // A database exception during the length check also refuses the template, so nothing is stored
  // on an unfinished check.
  try {
    if (const auto overlong = overlongSetting(config)) {
      setErrorMessageText(*overlong);
      return -1;
    }
  } catch (const AException& e) {
    onRdbmsError(e);
    return -1;
  }
  return 0;
}

// The node's own text is preferred, with credentials masked before it becomes the error message.
// Without one the code stands in: result 5 gives "The node did not carry out the request (5)".
void setNodeFailure(int result, const std::string& nodeText) {
  setErrorMessageText(nodeText.empty() ? "The node did not carry out the request (" + std::to_string(result) + ")"
                                       : LibraryTemplateStorage::maskCredentials(nodeText));
}

KXBEnvTypeName typeOf(const KXBEnvConfig& config) {
  KXBEnvTypeName type;
  if (config.getType(type) != 0) return KXBEnvTypeName();
  return type;
}

std::string displayName(const KXBEnvSample& sample) {
  KXBOptionalProperty<std::string> name;
  if (sample.config && sample.config->getName(name) == 0 && name.isSpecified()) return name.get();
  return sample.guid.toString();
}

KXBEID getPhysicalRootLink() { return KXBEID(KXBSchema::physicalRootId()); }

int insertEnv(const KXBEnv& env) { return callUpdater(env, true); }
int updateEnv(const KXBEnv& env) { return callUpdater(env, false); }

// Unreadable is kept apart from None so that a caller such as importSample can stop on a database
// failure instead of taking the id as free. The transaction is not committed because it only
// reads.
StoredObject storedObject(const KXBGUID& id) {
  try {
    KXBRdbmsTran tran;
    BaseObject row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(id));
    if (!cursor.Fetch()) return StoredObject::None;
    return row.type.Get() == kTemplateObjectType ? StoredObject::Template : StoredObject::Other;
  } catch (const AException& e) {
    onRdbmsError(e);
    return StoredObject::Unreadable;
  }
}

// Copies the OS template's name and version into the OS name and third fields; the other OS fields
// keep what the configuration held, or defaults if its OS can't be read. Without a specified OS
// template the configuration stays untouched.
void applyOsTemplate(KXG::KXGEnvConfig& config) {
  KXBOptionalProperty<KXG::KXGTemplate> osTemplate;
  KXBOS os;
  if (config.getOsTemplate(osTemplate) != 0 || !osTemplate.isSpecified()) return;
  if (config.getOS(os) != 0) os = KXBOS();
  os.name = osTemplate.get().name;
  os.third = osTemplate.get().version;
  config.setOS(os);
}

}  // namespace KXB::SampleStoreSteps
