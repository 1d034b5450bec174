/*
 * Binds a container's configuration and its network interfaces to their mirror rows. One interface
 * object is spread over two tables, NetDevice and KX_NetDevice, so both lists must be applied to
 * write it or read it back in full.
 */
#include "kxb/mirror/ContainerColumns.h"

namespace KXB {

const MirrorTable<KX_Container, KXG::KXGEnvConfig>& containerColumns() {
  using T = MirrorTable<KX_Container, KXG::KXGEnvConfig>;
  using R = KX_Container;
  using C = KXG::KXGEnvConfig;
  // The last three entries have a null read rule, so readProjection leaves their columns out and
  // read() does not touch those values.
  static const T table{
      T::setting<&R::offlineManagement, &C::getOfflineManagement, &C::setOfflineManagement>(),
      T::setting<&R::onBoot, &C::getOnBoot, &C::setOnBoot>(),
      T::setting<&R::originSample, &C::getOriginSample, &C::setOriginSample>(),
      T::setting<&R::allowReboot, &C::getAllowReboot, &C::setAllowReboot>(),
      T::setting<&R::slmMode, &C::getSLMMode, &C::setSLMMode>(),
      T::setting<&R::netfilterMode, &C::getNetfilterMode, &C::setNetfilterMode>(),
      // Values of a running container.
      T::writtenSetting<&R::veRoot, &C::getVERootVar>(),
      T::writtenSetting<&R::vePrivate, &C::getVEPrivateVar>(),
      T::writtenSetting<&R::veid, &C::getVeid>(),
  };
  return table;
}

const MirrorTable<NetDevice, KXG::KXGNetVEth>& interfaceColumns() {
  using T = MirrorTable<NetDevice, KXG::KXGNetVEth>;
  using V = KXG::KXGNetVEth;
  // The interface's firstText and lastFlag are missing here because interfaceSettingColumns
  // carries them.
  static const T table{
      T::field<&NetDevice::name, &V::name>(),          T::field<&NetDevice::flag1, &V::firstFlag>(),
      T::field<&NetDevice::flag2, &V::secondFlag>(),   T::field<&NetDevice::number, &V::number>(),
      T::field<&NetDevice::text2, &V::secondText>(),
  };
  return table;
}

const MirrorTable<KX_NetDevice, KXG::KXGNetVEth>& interfaceSettingColumns() {
  using T = MirrorTable<KX_NetDevice, KXG::KXGNetVEth>;
  // Both fields go both ways, so a loader that skips this row leaves firstText and lastFlag as
  // they were.
  static const T table{T::field<&KX_NetDevice::text1, &KXG::KXGNetVEth::firstText>(),
                       T::field<&KX_NetDevice::flag, &KXG::KXGNetVEth::lastFlag>()};
  return table;
}

}  // namespace KXB
