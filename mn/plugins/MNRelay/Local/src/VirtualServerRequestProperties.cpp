/*
 * Reads, writes and merges the properties part of a virtual server request. Description,
 * configuration and comment travel in Base64, the other three fields as plain text. The reader
 * fills the target field by field and stops at the first failure, so a failed read can leave it
 * partly changed. Merge lays a change over a stored record and never clears a field the change
 * does not give.
 */
#include "mn/VirtualServerRequestProperties.h"

#include "kxb/KXBMessageIterator.h"
#include "mn/VirtualServerRequestNamespace.h"
#include "OptionalStringElement.h"
#include "RequiredElement.h"

namespace MN {

using detail::mergeOptional;
using detail::readOptional;
using detail::readOptionalBase64;
using detail::readRequired;
using detail::writeOptional;
using detail::writeOptionalBase64;

int VirtualServerRequestProperties::Reader::operator()(const KXB::KXBMessageIterator& it,
                                                       VirtualServerRequestProperties& properties) const {
  // Absent is fine, but a description that is there and is not Base64 fails the whole read before
  // another field is touched.
  if (readOptionalBase64(it, kDescriptionElement, properties.description) != 0) return -1;
  readOptional(it, kOsTypeElement, properties.osType);
  if (readRequired(it, kPlatformElement, [&] { return it.getValue(properties.platform, kPlatformElement); }) != 0)
    return -1;
  const std::string sampleName(kSampleNameElement);
  if (readRequired(it, sampleName, [&] { return it.getValue(properties.sampleName, sampleName); }) != 0) return -1;
  // A failure here comes after description, osType, platform and sampleName were already
  // overwritten in the target.
  if (readOptionalBase64(it, kConfigurationElement, properties.configuration) != 0) return -1;
  if (readOptionalBase64(it, kCommentElement, properties.comment) != 0) return -1;
  return 0;
}

const char* VirtualServerRequestProperties::Writer::getStrNSID() noexcept {
  return kVirtualServerRequestNamespace;
}

const char* VirtualServerRequestProperties::Writer::getStrTypeID() noexcept {
  return "virtualServerFieldsType";
}

int VirtualServerRequestProperties::Writer::operator()(KXB::KXBMessageIterator& it,
                                                       const VirtualServerRequestProperties& properties) const {
  writeOptionalBase64(it, kDescriptionElement, properties.description);
  writeOptional(it, kOsTypeElement, properties.osType);
  it.putValue(properties.platform, kPlatformElement);
  it.putValue(properties.sampleName, std::string(kSampleNameElement));
  writeOptionalBase64(it, kConfigurationElement, properties.configuration);
  writeOptionalBase64(it, kCommentElement, properties.comment);
  return 0;
}

VirtualServerRequestProperties& VirtualServerRequestProperties::merge(const VirtualServerRequestProperties& other) {
  mergeOptional(description, other.description);
  mergeOptional(osType, other.osType);
  // Platform and sample name are required and have no specified flag, so an empty one counts as
  // not given and the stored value stays.
  if (!other.platform.empty()) platform = other.platform;
  if (!other.sampleName.empty()) sampleName = other.sampleName;
  mergeOptional(configuration, other.configuration);
  mergeOptional(comment, other.comment);
  return *this;
}

}  // namespace MN
