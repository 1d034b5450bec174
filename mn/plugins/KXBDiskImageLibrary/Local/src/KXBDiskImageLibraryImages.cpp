// The disk image rows: read, change, list, find by share URL, switch on and off, identify.
#include "DiskImageRows.h"
#include "kxb/Debug.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASCursor.h"

namespace KXB {

namespace {

// Sets the text and gives the code together, so that a lookup or update that meets an unknown id
// can end in a single return.
int noImage() {
  setErrorMessage("Can't find disk image with specified ID");
  return KXBDiskImageLibraryLocal::kNoDiskImage;
}

}  // namespace

// The image is written only after a row was fetched; with kNoDiskImage it stays as the caller
// passed it.
int KXBDiskImageLibraryLocal::getDiskImage(KXBDiskImage* image, const KXBDiskImageID& id) {
  if (!KXB_CHECK(KXB_COMPONENT, image != nullptr)) return kBadDiskImage;
  try {
    KXBRdbmsTran tran;
    DiskImage row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(id));
    if (!cursor.Fetch()) return noImage();
    DiskImageRows::read(row, *image);
    return 0;
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
}

// Changes only the fields the request specifies, in the row its id selects. The work is done on a
// copy because the relative path may be rewritten before it is stored.
int KXBDiskImageLibraryLocal::setDiskImage(const KXBDiskImage& image) {
  if (!image.id.isSpecified()) {
    setErrorMessage("ID of disk image should be specified");
    return kBadDiskImage;
  }
  KXBDiskImage copy = image;
  // Normalised before the length check, so that the text measured is the text stored, and in the
  // form findDiskImages compares with.
  if (copy.relativePath.isSpecified()) KXBShareConnection::normalizePath(copy.relativePath.get());
  if (int rc = DiskImageRows::refuseOverlong(copy); rc != 0) return rc;
  try {
    KXBRdbmsTran tran;
    DiskImage row;
    DiskImageRows::write(copy, row);
    // An update that touches no row is taken as an unknown id, and the call returns without
    // committing.
    if (tran->Update(row) == 0) {
      setErrorMessage("Can't set disk image with specified ID");
      return kNoDiskImage;
    }
    tran.commit();
    return 0;
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
}

int KXBDiskImageLibraryLocal::getDiskImageFullPath(std::string* path, const KXBDiskImageID& id) {
  if (!KXB_CHECK(KXB_COMPONENT, path != nullptr)) return kBadDiskImage;
  try {
    KXBRdbmsTran tran;
    DiskImage image;
    ASCursor images(*tran);
    // Only the projected columns are fetched, so no other column of this row may be read below.
    images.Filter().Project({image.Attr(image.fileShareId), image.Attr(image.relativePath)})
        .Where(image.Attr(image.id) == guidToRDBMSGuid(id));
    if (!images.Fetch()) return noImage();
    FileShare share;
    ASCursor shares(*tran);
    shares.Filter().Project({share.Attr(share.path)}).Where(share.Attr(share.id) == image.fileShareId.Get());
    if (!shares.Fetch()) {
      setErrorMessage("Can't find file share with specified ID");
      return kNoFileShare;
    }
    // The share's path as it is now, not as it was when the image was found.
    *path = share.path.Get() + "\\" + image.relativePath.Get();
    return 0;
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
}

// An empty set of shares means the images of every share. The result is cleared first, but when a
// later share turns out to be unknown, it still holds the ids gathered from the shares before it.
int KXBDiskImageLibraryLocal::listDiskImages(KXBDiskImageIDList* ids, const KXBFileShareIDList& shares) {
  if (!KXB_CHECK(KXB_COMPONENT, ids != nullptr)) return kBadDiskImage;
  ids->clear();
  try {
    KXBRdbmsTran tran;
    DiskImage row;
    if (shares.empty()) {
      ASCursor cursor(*tran);
      cursor.Filter().Project({row.Attr(row.id)});
      while (cursor.Fetch()) ids->insert(rdbmsGuidToGuid(row.id.Get()));
      return 0;
    }
    for (const KXBGUID& shareId : shares) {
      // A share without images lists nothing; only a share that is not registered fails.
      FileShare share;
      ASCursor known(*tran);
      known.Filter().Project({share.Attr(share.id)}).Where(share.Attr(share.id) == guidToRDBMSGuid(shareId));
      if (!known.Fetch()) {
        setErrorMessage("Can't find file share with specified ID");
        return kNoFileShare;
      }
      ASCursor cursor(*tran);
      cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.fileShareId) == guidToRDBMSGuid(shareId));
      while (cursor.Fetch()) ids->insert(rdbmsGuidToGuid(row.id.Get()));
    }
    return 0;
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
}

// Each URL must lead to at least one image, or the whole call fails with kNoDiskImage, leaving the
// images of earlier URLs in the list. One URL can add several images, since shares may have the
// same path with different flags, or one share's path may lie inside another's.
int KXBDiskImageLibraryLocal::findDiskImages(KXBDiskImageList* images, const KXBStringList& urls) {
  if (!KXB_CHECK(KXB_COMPONENT, images != nullptr)) return kBadDiskImage;
  images->clear();
  try {
    KXBRdbmsTran tran;
    for (const std::string& url : urls) {
      std::string user, password, path;
      if (!KXBShareConnection::parseSambaPath(url, &user, &password, &path)) {
        // The URL can carry a password, so the message gets the masked form.
        setErrorMessage("Can't parse samba path: '%s'", KXBShareConnection::maskSambaPath(url).c_str());
        return kNoDiskImage;
      }
      KXBShareConnection::normalizePath(path);
      // Remembers the count so that the matches of this URL can be told from those of earlier
      // ones.
      const std::size_t before = images->size();
      FileShare share;
      ASCursor shares(*tran);
      shares.Filter().Project({share.Attr(share.id), share.Attr(share.path)});
      while (shares.Fetch()) {
        // A share owns the path only up to a separator: \\h\s does not own \\h\s2\x.iso.
        const std::string& root = share.path.Get();
        if (root.empty() || path.size() <= root.size() + 1 || !path.starts_with(root) || path[root.size()] != '\\')
          continue;
        DiskImage row;
        ASCursor found(*tran, row);
        found.Filter().Where(row.Attr(row.fileShareId) == share.id.Get() &&
                             row.Attr(row.relativePath) == path.substr(root.size() + 1));
        // A share that owns the path but has no such image is no error yet, because another share
        // may have it; the count after the loop decides.
        if (!found.Fetch()) continue;
        KXBDiskImage image;
        DiskImageRows::read(row, image);
        images->push_back(image);
      }
      if (images->size() == before) {
        setErrorMessage("can't find disk image with specified path");
        return kNoDiskImage;
      }
    }
    return 0;
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
}

// All the ids are switched in one transaction or none are. An empty set changes nothing, unlike in
// listDiskImages, where it stands for everything.
int KXBDiskImageLibraryLocal::enableDiskImages(const KXBDiskImageIDList& ids, bool enable) {
  if (ids.empty()) return 0;
  try {
    KXBRdbmsTran tran;
    for (const KXBGUID& id : ids) {
      DiskImage row;
      // The row carries just the id and the flag, so the update leaves the image's names, paths
      // and size alone.
      row.id = guidToRDBMSGuid(id);
      row.enabled = enable ? 1 : 0;
      if (tran->Update(row) == 0) return noImage();  // nothing of the call is committed
    }
    tran.commit();
    return 0;
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
}

// The outcome is in the info's status: a path that is not UNC, or that leads to no image, still
// returns 0. Other codes mean that the lookup itself failed.
int KXBDiskImageLibraryLocal::identifyDiskImage(KXBImageInfo* info, const std::string& path, const std::string& user,
                                                const std::string& password) {
  if (!KXB_CHECK(KXB_COMPONENT, info != nullptr)) return kBadDiskImage;
  info->image = KXBDiskImage();
  // Has to follow the assignment, which marks the field as specified; the status below is derived
  // from that mark.
  info->image.specify(false);
  if (!KXBShareConnection::isUNCPath(path)) {
    info->status = static_cast<int>(KXBImageInfo::NotUNCPath);
    return 0;
  }
  if (int rc = findDiskImage(&info->image, path, user, password); rc != 0) return rc;
  info->status = static_cast<int>(info->image.isSpecified() ? KXBImageInfo::Found : KXBImageInfo::NotFound);
  return 0;
}

// Looks the image up by its stored full path, then compares the given credentials with those of
// its share. A return of 0 does not mean a match: the caller must ask whether the image is
// specified.
int KXBDiskImageLibraryLocal::findDiskImage(KXBOptionalProperty<KXBDiskImage>* image, const std::string& path,
                                            const std::string& user, const std::string& password) {
  if (!KXB_CHECK(KXB_COMPONENT, image != nullptr)) return kBadDiskImage;
  image->specify(false);
  std::string normalised = path;
  KXBShareConnection::normalizePath(normalised);
  KXBDiskImage found;
  // The block ends the transaction before getFileShare opens its own.
  try {
    KXBRdbmsTran tran;
    DiskImage row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.fullPath) == normalised);
    if (!cursor.Fetch()) return 0;
    DiskImageRows::read(row, found);
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
  KXBFileShare share;
  // A share removed since the image was read ends the call here with getFileShare's code, not as
  // an image that was not found.
  if (int rc = getFileShare(&share, found.fileShareId.get()); rc != 0) return rc;
  // Wrong credentials and a path without an image look the same to the caller.
  if (share.user.isSpecified() && share.user.get() == user && share.password.isSpecified() &&
      share.password.get() == password)
    *image = found;
  return 0;
}

}  // namespace KXB
