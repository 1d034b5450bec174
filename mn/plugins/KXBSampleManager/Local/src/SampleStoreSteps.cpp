#include "SampleStoreSteps.h"

#include "LibraryTemplateStorage.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB::SampleStoreSteps {
namespace {

constexpr int kTemplateObjectType = 10;

int callUpdater(const KXBEnv& env, bool insert) {
  const int rc = KXBEnvFactory::getInstance()->callEnvUpdater(
      env.getType(),
      [&](const KXBEnvUpdater& updater) { return insert ? updater.insert(env) : updater.update(env); }, -2);
  if (rc != -2) return rc;
  setErrorMessage("No environment updater is registered for \"%s\"", env.getType().c_str());
  return -1;
}

}  // namespace

std::string unstorableSetting(const KXBEnvConfig& config) {
  const KXBEnvTypeName type = typeOf(config);
  if (type == KXN::KXNEnv::type) return KXN::KXNEnvConfig(KXBVEnvConfig(config)).unreadableSetting();
  if (type == KXG::KXGEnv::type) return KXG::KXGEnvConfig(KXBVEnvConfig(config)).unreadableSetting();
  return KXBVEnvConfig(config).unreadableSetting();
}

int refuseUnstorable(const KXBEnvConfig& config) {
  const std::string setting = unstorableSetting(config);
  if (setting.empty()) return 0;
  setErrorMessage("The template's %s holds a value that can't be stored", setting.c_str());
  return -1;
}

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
