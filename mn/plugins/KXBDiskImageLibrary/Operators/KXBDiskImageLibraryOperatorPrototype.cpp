/*
 * Serves the "disk_image_library" requests. A handler first reads its parameters, and a failed
 * read is answered with kErrorBadRequest before anything is reported or called. It then makes an
 * AutoReporter and runs one library call through localCall, which also answers the result code;
 * output elements are added to the same reply afterwards, and only on success. The constructor
 * binds the command names to the handlers, and reconfigure refreshes the settings used by later
 * calls.
 */
#include "KXBDiskImageLibraryOperatorPrototype.h"

#include <string>
#include <vector>

#include "AutoReporter.h"
#include "KXBDiskImageLibraryMErrors.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

KXBOpFactoryHandle factoryKXBDiskImageLibraryOperatorPrototype =
    newOperatorFactory<KXBDiskImageLibraryOperatorPrototype, int, 10, 20, 4, true>(
        "disk_image_library", KXBDiskImageLibraryOperatorPrototype::kNamespace, 10);

namespace {

using Op = KXBDiskImageLibraryOperatorPrototype;

// The request's GUIDs, one id element each, into a set.
int readList(const KXBMessageIterator& request, KXBFileShareIDList& ids, int flags) {
  // Serves disk image ids as well: enableDiskImages passes a KXBDiskImageIDList here, so the two
  // list types must stay compatible. The flags come from the handler and decide whether a request
  // without ids is acceptable.
  return request.getObject(ids, KXBReaderSet(KXBGUID::Reader(), Op::kIdElement, flags));
}

// The passwords of the share URLs a request names (those that parse).
KXBSecretMask urlPasswords(const KXBStringList& urls) {
  KXBSecretMask mask;
  for (const std::string& url : urls) {
    std::string user, password, path;
    // A URL that does not parse adds no password and is not an error here; the library still
    // receives it and decides about it.
    if (KXBShareConnection::parseSambaPath(url, &user, &password, &path)) mask.add(password);
  }
  return mask;
}

KXBSecretMask sharePassword(const KXBFileShare& share) {
  KXBSecretMask mask;
  // The password is an optional property, so it is read only when the request specified one.
  if (share.password.isSpecified()) mask.add(share.password.get());
  return mask;
}

}  // namespace

KXBDiskImageLibraryOperatorPrototype::KXBDiskImageLibraryOperatorPrototype() {
  // Each name is the command as a client sends it, so renaming one breaks its callers. The row
  // with the empty name closes the list; new commands go above it.
  const CommandEntry entries[] = {
      {"add_file_share", method(&Op::addFileShare, 100, 0)},
      {"del_file_shares", method(&Op::delFileShares, 100, 0)},
      {"set_file_share", method(&Op::setFileShare, 100, 0)},
      {"get_file_share", method(&Op::getFileShare, 100, 0)},
      {"list_file_shares", method(&Op::listFileShares, 100, 0)},
      {"is_file_share_accessible", method(&Op::isFileShareAccessible, 100, 0)},
      {"sync_file_shares", method(&Op::syncFileShares, 100, 0)},
      {"update_file_share_status", method(&Op::updateFileShareStatus, 100, 0)},
      {"set_disk_image", method(&Op::setDiskImage, 100, 0)},
      {"get_disk_image", method(&Op::getDiskImage, 100, 0)},
      {"get_disk_image_full_path", method(&Op::getDiskImageFullPath, 100, 0)},
      {"list_disk_images", method(&Op::listDiskImages, 100, 0)},
      {"find_disk_images", method(&Op::findDiskImages, 100, 0)},
      {"enable_disk_images", method(&Op::enableDiskImages, 100, 0)},
      {"identify_disk_image", method(&Op::identifyDiskImage, 100, 0)},
      {"", KXBOpMethodInfo{}},
  };
  addCommands(entries);
  setErrorTable(KXBDiskImageLibraryMErrors, KXBDiskImageLibraryLocal::kDatabaseError);
}

KXBDiskImageLibraryOperatorPrototype::~KXBDiskImageLibraryOperatorPrototype() = default;

// localCall asks for the timeout and the share client settings when it builds its library object,
// so new values take effect from the next call on. Of the share client settings, the port alone is
// stored here.
int KXBDiskImageLibraryOperatorPrototype::reconfigure() {
  const KXBDiskImageSettings settings = KXBDiskImageSettings::read(getConfiguration());
  m_syncTimeout.store(settings.syncTimeout);
  m_smbPort.store(settings.shareClient.port);
  return KXBOperatorFunctionalPrototype::reconfigure();
}

bool KXBDiskImageLibraryOperatorPrototype::addReply(KXBMessageIterator* reply, int code, const char* text) {
  // The given text is used only with a non-zero code. A non-zero code without text falls back to
  // the last-error text, and code 0 passes that text too, whatever the caller gave. For example,
  // kErrorBadRequest with "can't read path" answers exactly that text.
  answerResult(reply, code, code != 0 && text ? text : getErrorMessage());
  return code == 0;
}

void KXBDiskImageLibraryOperatorPrototype::addFileShare(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBFileShare share;
  bool sync = false;
  if (request->getObj(share, kFileShareElement) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read file share parameters");
  if (request->getValueBool(sync, kSyncElement) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read sync parameter");
  // The title puts the name in quotes and the path in brackets: name "isos" and path "\\h\s" give
  // "with file share 'isos' (\\h\s)". The password is collected before the reporter exists,
  // because the start report already passes through the mask.
  AutoReporter reporter(this, request, reply, "with file share '" + share.name.get() + "' (" + share.path.get() + ")",
                        sharePassword(share));
  KXBFileShareID id;
  // The lambda may capture locals by reference because localCall runs it before returning. The id
  // goes into the reply after the result, and a failed call leaves it out.
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.addFileShare(&id, share, sync); }))
    reply->putObj(id, kIdElement);
}

void KXBDiskImageLibraryOperatorPrototype::delFileShares(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBFileShareIDList ids;
  // The ids are required, so a delete request that names no share is refused here and does not
  // reach the library as an empty list.
  if (readList(*request, ids, KXBReaderRequired) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read id list of file share");
  AutoReporter reporter(this, request, reply, "");
  reporter.localCall([&](KXBDiskImageLibrary& l) { return l.delFileShares(ids); });
}

void KXBDiskImageLibraryOperatorPrototype::setFileShare(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBFileShare share;
  bool sync = false;
  if (request->getObj(share, kFileShareElement) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read file share");
  if (request->getValueBool(sync, kSyncElement) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read sync parameter");
  // The empty title selects the command's default start report. The mask is still needed, since
  // error and progress texts of this call could repeat the password sent with the share.
  AutoReporter reporter(this, request, reply, "", sharePassword(share));
  reporter.localCall([&](KXBDiskImageLibrary& l) { return l.setFileShare(share, sync); });
}

void KXBDiskImageLibraryOperatorPrototype::getFileShare(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return (void)addReply(reply, kErrorBadRequest, "can't read id of file share");
  AutoReporter reporter(this, request, reply, "");
  KXBFileShare share;
  // On failure localCall has already answered the error, so the handler must not answer again.
  if (!reporter.localCall([&](KXBDiskImageLibrary& l) { return l.getFileShare(&share, id); })) return;
  // The library hands the password to its own callers (they reach the share with it);
  // it never goes back to a client.
  share.password = KXBOptionalProperty<std::string>();
  reply->putObj(share, kFileShareElement);
}

void KXBDiskImageLibraryOperatorPrototype::listFileShares(KXBMessageIterator* request, KXBMessageIterator* reply) {
  // No parameters are read, so this handler has no bad-request answer; the request is needed only
  // for the reports.
  AutoReporter reporter(this, request, reply, "");
  KXBFileShareIDList ids;
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.listFileShares(&ids); }))
    reply->putObject(ids, KXBWriterList(KXBGUID::Writer(), kIdElement));
}

void KXBDiskImageLibraryOperatorPrototype::isFileShareAccessible(KXBMessageIterator* request,
                                                                 KXBMessageIterator* reply) {
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return (void)addReply(reply, kErrorBadRequest, "can't read id of file share");
  AutoReporter reporter(this, request, reply, "");
  bool accessible = false;
  // An inaccessible share is not an error in itself: when the call returns 0, the client gets a
  // successful result with the value 0. A non-zero code means the check failed, and then no value
  // is sent.
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.isFileShareAccessible(&accessible, id); }))
    reply->putValueInt(accessible ? 1 : 0, kAccessibleElement);
}

void KXBDiskImageLibraryOperatorPrototype::syncFileShares(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBFileShareIDList ids;
  // Ids are optional here. Without them the set stays empty and is passed on as it is, which
  // leaves its meaning to the library.
  if (readList(*request, ids, KXBReaderOptional) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read id list of file share");
  AutoReporter reporter(this, request, reply, "");
  reporter.localCall([&](KXBDiskImageLibrary& l) { return l.syncFileShares(ids); });
}

void KXBDiskImageLibraryOperatorPrototype::updateFileShareStatus(KXBMessageIterator* request,
                                                                 KXBMessageIterator* reply) {
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return (void)addReply(reply, kErrorBadRequest, "can't read id of file share");
  AutoReporter reporter(this, request, reply, "");
  FileShareStatus status = FileShareUnavailable;
  // The status travels as the enumerator's number, so the values of FileShareStatus are part of
  // what clients depend on and must not be renumbered.
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.updateFileShareStatus(id, &status); }))
    reply->putValueInt(static_cast<int>(status), kStatusElement);
}

void KXBDiskImageLibraryOperatorPrototype::setDiskImage(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBDiskImage image;
  if (request->getObj(image, kDiskImageElement) != 0) return (void)addReply(reply, kErrorBadRequest, "can't read disk image");
  AutoReporter reporter(this, request, reply, "");
  // The reply carries only the result; a client that wants the stored image back asks with
  // get_disk_image.
  reporter.localCall([&](KXBDiskImageLibrary& l) { return l.setDiskImage(image); });
}

void KXBDiskImageLibraryOperatorPrototype::getDiskImage(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return (void)addReply(reply, kErrorBadRequest, "can't read disk image id");
  AutoReporter reporter(this, request, reply, "");
  KXBDiskImage image;
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.getDiskImage(&image, id); }))
    reply->putObj(image, kDiskImageElement);
}

void KXBDiskImageLibraryOperatorPrototype::getDiskImageFullPath(KXBMessageIterator* request,
                                                                KXBMessageIterator* reply) {
  KXBGUID id;
  if (request->getObj(id, kIdElement) != 0) return (void)addReply(reply, kErrorBadRequest, "can't read disk image id");
  AutoReporter reporter(this, request, reply, "");
  std::string path;
  // The path is sent in Base64 under the same element that find_disk_images and
  // identify_disk_image read, so a client can send it back unchanged.
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.getDiskImageFullPath(&path, id); }))
    reply->putValueBase64(path, kPathElement);
}

void KXBDiskImageLibraryOperatorPrototype::listDiskImages(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBFileShareIDList shares;
  if (readList(*request, shares, KXBReaderOptional) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read id list of file share");
  AutoReporter reporter(this, request, reply, "");
  KXBDiskImageIDList images;
  // The same element name has two meanings: in the request the ids are file shares, in the reply
  // they are disk images.
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.listDiskImages(&images, shares); }))
    reply->putObject(images, KXBWriterList(KXBGUID::Writer(), kIdElement));
}

void KXBDiskImageLibraryOperatorPrototype::findDiskImages(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBStringList urls;
  // This is read as a list of Base64 strings and not through readList, which handles only GUIDs.
  if (request->getObject(urls, KXBReaderList(KXBBase64Reader(), kPathElement, KXBReaderRequired)) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read path list of disk image");
  // Each URL can carry its own password, so the mask covers those of all URLs that parse, not just
  // the first.
  AutoReporter reporter(this, request, reply, "", urlPasswords(urls));
  KXBDiskImageList images;
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.findDiskImages(&images, urls); }))
    reply->putObject(images, KXBWriterList(KXBDiskImage::Writer(), kDiskImageElement));
}

void KXBDiskImageLibraryOperatorPrototype::enableDiskImages(KXBMessageIterator* request, KXBMessageIterator* reply) {
  KXBDiskImageIDList ids;
  bool enable = false;
  if (readList(*request, ids, KXBReaderRequired) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read id list of disk image");
  // A flag that can't be read ends the request, so the initial false is not mistaken for a wish to
  // disable the images.
  if (request->getValueBool(enable, kEnableElement) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read enable bool property");
  AutoReporter reporter(this, request, reply, "");
  reporter.localCall([&](KXBDiskImageLibrary& l) { return l.enableDiskImages(ids, enable); });
}

void KXBDiskImageLibraryOperatorPrototype::identifyDiskImage(KXBMessageIterator* request, KXBMessageIterator* reply) {
  std::string path, user, password;
  // The path, user and password are separate elements, each with its own error text, and the first
  // one that fails ends the request.
  if (request->getValueBase64(path, kPathElement) != 0) return (void)addReply(reply, kErrorBadRequest, "can't read path");
  if (request->getValueBase64(user, kUserElement) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read user name");
  if (request->getValueBase64(password, kPasswordElement) != 0)
    return (void)addReply(reply, kErrorBadRequest, "can't read password");
  // The password arrives as an element of its own, so neither mask helper above fits. The mask can
  // be moved because it is not used again, while the password is still needed for the library
  // call.
  KXBSecretMask mask;
  mask.add(password);
  AutoReporter reporter(this, request, reply, "", std::move(mask));
  KXBImageInfo info;
  if (reporter.localCall([&](KXBDiskImageLibrary& l) { return l.identifyDiskImage(&info, path, user, password); }))
    reply->putObj(info, kImageInfoElement);
}

}  // namespace KXB
